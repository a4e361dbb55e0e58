#!/usr/bin/env python3
"""Validates sequence exports (JSON) against docs/sequence-export.schema.json, and the rule
the schema cannot say: one value per expression in every state. Then checks that the schema
refuses documents broken in the ways a faulty writer would break them, so that a schema that
accepts anything cannot pass.

Usage: validate_export.py SCHEMA EXPORT.json...
"""
import copy
import json
import sys

import jsonschema


def problems(validator, document):
    found = [e.message for e in validator.iter_errors(document)]
    expressions = len(document.get("expressions", []))
    for state in document.get("states", []):
        if len(state.get("values", [])) != expressions:
            found.append("state %s has %d values for %d expressions"
                         % (state.get("position"), len(state.get("values", [])), expressions))
    return found


def broken_copies(document):
    def broken(change):
        copied = copy.deepcopy(document)
        change(copied)
        return copied

    yield "a state without its kind", broken(lambda d: d["states"][0].pop("kind"))
    yield "an unknown kind", broken(lambda d: d["states"][0].update(kind="paused"))
    yield "position 0", broken(lambda d: d["states"][0].update(position=0))
    yield "a date as text", broken(lambda d: d["states"][0].update(date="12"))
    yield "an unknown field", broken(lambda d: d["states"][0].update(extra=1))
    yield "another format", broken(lambda d: d.update(format="csv"))
    yield "a value too many", broken(lambda d: d["states"][0]["values"].append(1))
    yield "a firing without its object", broken(
        lambda d: d["states"][-1]["fired"].append({"rule": "r", "transition": "t"}))


def main(arguments):
    with open(arguments[0], encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failed = False
    for path in arguments[1:]:
        with open(path, encoding="utf-8") as f:
            document = json.load(f)
        for problem in problems(validator, document):
            print("%s: %s" % (path, problem))
            failed = True
        for what, copied in broken_copies(document):
            if not problems(validator, copied):
                print("%s: %s is accepted" % (path, what))
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
