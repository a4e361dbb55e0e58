/// @file
/// Running the parser on a model file or on a user-typed expression.
#include "foundations/process.h"
#include "frontend/model/parser_messages.h"
#include "frontend/parser.h"
#include "frontend/parser_support.h"
#include "frontend/scanner.h"
#include "parser.hpp"

bool parse_model_file(std::FILE* file, const char* file_name, PARSE_PARAM& model) {
    register_parser_messages();
    ERROR_REPORTER& reporter = process_reporter();
    const int depth = reporter.context_depth();
    PARSER_WORK& work = parser_work();
    work.bind(model, model.symbols, model.expressions, false);
    scanner_set_language(model_keyword_catalogue().language());
    scanner_open_file(file, file_name, model.symbols);
    const bool parsed = tlv_parse_parse() == 0;
    if (parsed) {
        // The implicit groups cannot take texts that the model already uses as names; they
        // then keep their keys, which no model can write.
        (void)model.name_implicit_groups(model_keyword_catalogue().language());
    } else {
        reporter.pop_context(depth);
    }
    scanner_close();
    work.release();
    return parsed;
}

EXPR_NUMBER parse_expression_text(PARSE_EXPR_TAB& expressions, SYMBOL_TAB& symbols,
                                  const char* text) {
    register_parser_messages();
    ERROR_REPORTER& reporter = process_reporter();
    const int depth = reporter.context_depth();
    // Paragraphs written in the text go to these tables and vanish with them. Their implicit
    // groups are named in their own symbol table: unnamed, no name of the text can find them.
    PARSE_PARAM scratch;
    for (PARSE_GROUP& g : scratch.groups.groups)
        g.name = 0;
    PARSER_WORK& work = parser_work();
    work.bind(scratch, symbols, expressions, true);
    scanner_set_language(model_keyword_catalogue().language());
    scanner_set_restricted(true);
    scanner_open_string(text, symbols);
    reporter.push_context("", 0, "SCAN_in_parsing");
    const bool parsed = tlv_parse_parse() == 0;
    reporter.pop_context(depth);
    scanner_close();
    const EXPR_NUMBER result = parsed ? work.result() : 0;
    work.release();
    return result;
}
