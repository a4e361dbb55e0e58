/// @file
/// Messages of the XML reader and of the file readers built on it. This file's literals are
/// compiled to ISO-8859-1.
#include "foundations/xml.h"

namespace {

// Bilingual texts for the XML reading errors, handed out as a single static table. A row gives a
// key, a number, the French text and the English text; both texts of a row take the same
// conversions in the same order, so one argument list serves either language.
const ERROR_MESSAGE_ROW xml_rows[] = {
    {"XML_parser_not_empty", 6, "Le parser n'a pas été réinitialisé.",
     "Parser hasn't been reinit."},
    {"XML_error_on_loading_file", 6, "Erreur a la lecture du fichier '%s'",
     "Error during the loading of the file '%s'."},
    {"XML_unknown_char", 3, "Caractères inconnus.", "Unknown characters."},
    {"XML_no_tag_ending", 6, "On attend une fin de tag '>' dans le fichier XML.",
     "The end of tag '>' doesn't exist in the XML file."},
    {"XML_attr_without_value", 6, "Attribut sans valeur", "Attribute without value."},
    {"XML_no_ending_tag", 6, "Le tag </%s> est manquant dans le fichier XML.",
     "The tag </%s> is lacking in the XML file."},
    {"XML_no_good_ending_tag", 6, "Non correspondance entre les tags : </%s> et <%s>",
     "Tags </%s> and </%s> doesn't match."},
    {"XML_unknown_tag", 6, "%s(%d) Tag '%s' inconnu.", "%s(%d) Tag '%s' unknown."},
    {"XML_attr_not_found", 6, "L'attribut '%s' n'est pas défini.", "Attribute '%s' not found."},
    {nullptr, 0, nullptr, nullptr},
};

} // namespace

// Gives no length: a reader of the table has to stop at the row with the null key, which must stay
// last.
const ERROR_MESSAGE_ROW* xml_message_rows() {
    return xml_rows;
}
