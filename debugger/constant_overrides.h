/// @file
/// The values the engineer enters for the model's constants and law parameters: checked,
/// put into the verified model only while it is written as a compiled model, then given
/// back, so that the loaded model keeps the values of its file.
#pragma once

#include "frontend/model/parse_param.h"

#include <cstddef>
#include <string>
#include <vector>

/// A value entered for one constant or law parameter, by names; texts are ISO-8859-1. An
/// empty value is no override: the model's own value stands.
struct CConstantOverride {
    std::string object;    ///< the name of the constant's object
    std::string attribute; ///< the constant's name
    std::string value;     ///< an expression of the constant's domain, in the model language
};

using CConstantOverrideList = std::vector<CConstantOverride>;

/// The attributes that can be given a value: constants and law parameters.
bool isOverridable(const PARSE_ATTRIBUTE& attribute);

/// Reports "FS_no_init" for every constant of `model` that has neither a value in the model
/// nor a non-empty entry in `overrides`, in model order. False when there is any: such a
/// model cannot be simulated.
bool checkConstantsInitialised(const PARSE_PARAM& model, const CConstantOverrideList& overrides);

/// Overrides in force on one model; the model's own values come back with `restore` or, at
/// the latest, when this object goes.
///
/// The override expressions add names and nodes to the model's tables, which stay there after
/// `restore` (the values they compiled to are simply no longer referred to): the caller that
/// marked the model before applying drops them with its `rollback`. The model must not be
/// cleared or reloaded while overrides are in force.
class CConstantOverrides {
public:
    CConstantOverrides() = default;
    ~CConstantOverrides() { restore(); }
    CConstantOverrides(const CConstantOverrides&) = delete;
    CConstantOverrides& operator=(const CConstantOverrides&) = delete;

    /// Applies the non-empty entries of `overrides` to the verified `model`, in order, each in
    /// the context "FS_while_verifying_const_init": the object must exist
    /// ("VER_unknown_object") and hold a constant or law parameter of that name
    /// ("VER_unknown_variable"); one that already has a value in the model gives the warning
    /// "FS_already_init"; the value is read by the front end and typed against the constant's
    /// domain, as the model's own values are. Every entry is tried, so that one attempt shows
    /// every error. False when any entry failed; nothing stays applied then. Applying to a
    /// second model first restores the first one.
    bool apply(PARSE_PARAM& model, const CConstantOverrideList& overrides);

    /// Gives every overridden constant back its model value.
    void restore();

    /// How many constants are overridden now.
    std::size_t size() const { return saved_.size(); }

private:
    struct SAVED {
        RECORD_NUMBER object;  ///< from 1
        std::size_t attribute; ///< index in the object's attributes
        EXPR_NUMBER value;     ///< the model's own value
    };

    bool applyOne(const CConstantOverride& entry);

    PARSE_PARAM* model_ = nullptr;
    std::vector<SAVED> saved_;
};

/// Writes the verified `model` as the compiled model file `path` with `overrides` in force,
/// and gives the model its own values back whatever the outcome. The interaction-rule order
/// is written as the model holds it: the caller optimises (or not) beforehand. False, with
/// the reasons reported, when an override is refused or the file cannot be written.
bool writeCompiledModel(PARSE_PARAM& model, const CConstantOverrideList& overrides,
                        const std::string& path);
