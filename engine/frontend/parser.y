%{
/// @file
/// The model-language grammar. Model texts and single expressions share it: the debugger
/// parses what its user types with the same productions.
#include "frontend/model/parser_messages.h"
#include "frontend/scanner.h"

// The stacks start with room for 1000 entries and double up to 10000: deeper nesting is
// reported as a parse error instead of exhausting memory.
#define YYINITDEPTH 1000
#define YYMAXDEPTH 10000

static int tlv_parse_lex();
static void tlv_parse_error(const char* generator_message);
%}

%code requires {
#include "frontend/parser_support.h"
}

%code {
namespace {
// Nearly every action goes through here: the working state is fetched once per process,
// before any parse, so that a call costs no check that it was.
PARSER_WORK& process_work = parser_work();
PARSER_WORK& work() { return process_work; }
} // namespace

// The payload of $n, and of $$ with n = 1: a reduction's value starts as a copy of its first
// symbol's (an empty rule's, of what lies just above the top) and goes back to that place on
// the stack, so $$ and $1 share the payload at that depth. An action reads the payloads of its
// symbols before it sets the one of $$. The depth comes from the generated parser's own value
// stack (yyvs, yyvsp) and the length of the rule being reduced (yylen).
#define PAYLOAD(n) (work().payload(static_cast<std::size_t>((yyvsp - yyvs) + (n) - yylen)))
}

%define api.prefix {tlv_parse_}
%define api.value.type {PARSE_VALUE}
%define parse.error custom
/* Without lookahead correction, a default reduction made before the error is found leaves a
   state that knows only some of the tokens the text could have taken there; the syntax error's
   list of expected tokens would be short of them. */
%define parse.lac full

/* Terminals in symbol order: their codes are part of the token interface. */
%token LITERAL_INTEGER LITERAL_REAL ID FIN ORDREETAPES NOMS_DES_GROUPES NOMS_DES_SYSTEMES CONFIGURATION
%token VALEURS INFINI TYPE GLOBAL SORTE_DE LIEN NOEUD OBJET
%token OBJET_SYSTEM ESTUN MOI_MEME CONTEXT DESCRIPTION DESCRIPTION_BDC INTERACTION ETAPE
%token GROUPE SOIT SI PROVOQUE SINON ALORS CONDITION ATTRIBUT
%token DOMAINE DEFAUT REINITIALISATION EDITION VISIBLE MODIFIABLE OBLIGATOIRE ROLE
%token CONCEPTION REFERENCE STANDARD PROVISOIRE MMODELE_FIABILISTE DONNEES_FIABILISTES MODELE_PAR_DEFAUT MODELE_GLM
%token MODELE_G MODELE_GLTM MODELE_F MODELE_TA MODELE_TPE MODELE_WB MODELE_REMPLACE MODELE_FIGE
%token REMPLACE CONSTANTE INTERFACE GENRE CARDINAL JUSQUA OCCURRENCE POSSIBLE
%token OUBIEN TRANSITION LIBELLE LOI DEFAILLANCE INDISPONIBILITE EFFET PANNE
%token REPARATION REPARE AUMOINS PARMI MARCHE PARAMETRE LPAR RPAR
%token LITERAL_STRING VRAI FAUX ENTIER REEL BOOLEEN LINEAIRE QUOTID
%token RAND DATE_COURANTE INTEGRALE DEJA_REALISE TEMPS_DE_SEJOUR SEP CONSTRUIRE DETRUIRE
%token AJOUTER SUPPRIMER DANS NOMMER ECRIRE TRANSFERT_VERS ARRET ARRET_ALGO
%token ARRET_ALGOS ARRET_ERREUR POURTOUT FAIRE ASSIGN EQUATION SYSTEME_EQUATIONS FORMULE
%token RESOUDRE_SYSTEME QQSOIT UN ONA EXISTE TQ VERIFIANT DETYPE
%token INCLUSDANS OU ET GT GE LT LE EQ
%token NE PLUS MOINS FOIS DIV MODULO UNARYMINUS NON
%token PUISSANCE EXPR_COND SOMME PRODUIT MAXIMUM MINIMUM DES_TERMES POINTINT
%token DE

%left OU
%left ET
%nonassoc EQ NE GT GE LT LE
%left PLUS MOINS
%left FOIS DIV MODULO
%precedence UNARYMINUS NON
%precedence EXPR_COND /* postfix: it never has an associativity to decide */
%left PUISSANCE

/* In AU_MOINS n PARMI x, x is a single operand: PARMI binds tighter than every operator. */
%precedence PARMI

/* REINITIALISATION expression = ...: the = continues the expression, as the generator's
   default shift decides; after "= expression" the same = is an error (EQ is non-associative). */
%expect 1

%start talven0

%%

talven0
    : liste
    | expression                                   { work().set_result(PAYLOAD(1).operand); }
    ;

liste
    : %empty
    | liste paragraphe_etape
    | liste paragraphe_systemes
    | liste paragraphe_groupe
    | liste paragraphe_type
    | liste paragraphe_objet
    | liste paragraphe_global
    ;

libelleorrien
    : %empty                                       { $$ = PARSE_VALUE{}; PAYLOAD(1) = PARSE_PAYLOAD{}; }
    | facette_libelle
    ;

/* Steps */

paragraphe_etape
    : ORDREETAPES etapes
    ;

etapes
    : %empty
    | etapes etape
    ;

etape
    : etape_id.. libelleorrien FIN                 { work().add_step($1, PAYLOAD(1).list, $2.symbol, 0, nullptr); }
    | etape_id.. libelleorrien LITERAL_INTEGER FIN { work().add_step($1, PAYLOAD(1).list, $2.symbol, $3.integer, nullptr); }
    | etape_id.. libelleorrien CONDITION expression FIN
                                                   { work().add_step($1, PAYLOAD(1).list, $2.symbol, 0, &PAYLOAD(4).operand); }
    | etape_id.. libelleorrien LITERAL_INTEGER CONDITION expression FIN
                                                   { work().add_step($1, PAYLOAD(1).list, $2.symbol, $3.integer, &PAYLOAD(5).operand); }
    ;

etape_id..
    : ID                                           { PAYLOAD(1).list = work().new_list($1.symbol); }
    | etape_id.. SEP ID                            { work().append(PAYLOAD(1).list, $3.symbol); }
    ;

/* Systems and groups */

paragraphe_systemes
    : NOMS_DES_SYSTEMES nom_systemes
    ;

nom_systemes
    : %empty
    | nom_systemes ID libelleorrien FIN            { work().add_system($2, $3.symbol); }
    ;

paragraphe_groupe
    : NOMS_DES_GROUPES groupes
    ;

groupes
    : %empty
    | groupes ID libelleorrien FIN                 { work().add_group($2, $3.symbol); }
    ;

/* Classes */

paragraphe_type
    : TYPE ID FIN description_type                 { work().add_type($2.symbol, 0, $4.symbol); }
    | TYPE ID SORTE_DE sur_types FIN description_type
                                                   { work().add_type($2.symbol, PAYLOAD(4).list, $6.symbol); }
    ;

sur_types
    : %empty                                       { $$ = PARSE_VALUE{}; PAYLOAD(1) = PARSE_PAYLOAD{}; PAYLOAD(1).list = work().new_list(); }
    | sur_types ID                                 { work().append_unless_listed(PAYLOAD(1).list, $2.symbol); }
    ;

description_type
    : %empty                                       { $$ = PARSE_VALUE{}; PAYLOAD(1) = PARSE_PAYLOAD{}; }
    | DESCRIPTION LITERAL_STRING                   { $$.symbol = $2.symbol; }
    ;

/* GLOBAL and objects */

paragraphe_global
    : GLOBAL                                       { work().start_global($1); }
      champs                                       { work().end_global(); }
    ;

paragraphe_objet
    : OBJET ID                                     { work().start_object($2); }
      .estun FIN champs                            { work().end_object(); }
    ;

.estun
    : %empty
    | ESTUN ID                                     { work().set_object_type($2.symbol); }
    ;

champs
    : %empty
    | champs paragraphe_description
    | champs paragraphe_interface
    | champs paragraphe_attribut
    | champs paragraphe_effet
    | champs paragraphe_parametre
    | champs paragraphe_constante
    | champs paragraphe_occurrence
    | champs paragraphe_interaction
    | champs paragraphe_equation
    | champs FIN
    ;

paragraphe_description
    : DESCRIPTION LITERAL_STRING FIN               { work().set_description($1, $2.symbol); }
    ;

/* Interfaces and name lists */

paragraphe_interface
    : INTERFACE interfaces
    ;

interfaces
    : %empty
    | interfaces ID                                { work().start_interface($2); }
      EQ itf_id_list FIN                           { work().end_interface(); }
    ;

itf_id_list
    : ID                                           { work().start_interface_objects($1.symbol); }
    | itf_id_list ID                               { work().add_interface_object($2.symbol); }
    ;

id_list
    : ID                                           { PAYLOAD(1).list = work().new_list($1.symbol); }
    | id_list ID                                   { work().append(PAYLOAD(1).list, $2.symbol); }
    ;

/* Attributes, effects, constants, law parameters */

paragraphe_attribut
    : ATTRIBUT attributs
    ;

attributs
    : %empty
    | attributs ID                                 { work().start_attribute($2, NATURE_ATTRIBUT, DOMAIN_NONE); }
      facette_attribut.. FIN                       { work().commit_attribute(); }
    ;

facette_attribut..
    : %empty
    | facette_attribut.. facette_init_attribut
    | facette_attribut.. facette_reinit_attribut
    | facette_attribut.. facette_libelle           { work().attribute_label($2.line, $2.symbol); }
    | facette_attribut.. facette_domaine
    ;

facette_init_attribut
    : EQ expression                                { work().attribute_value($1.line, PAYLOAD(2).operand, false); }
    ;

facette_reinit_attribut
    : REINITIALISATION expression                  { work().attribute_value($1.line, PAYLOAD(2).operand, true); }
    ;

facette_domaine
    : DOMAINE quotid..                             { work().attribute_domain(DOMAIN_SYMBOLIC); }
    | DOMAINE REEL                                 { work().attribute_domain(DOMAIN_REEL); }
    | DOMAINE ENTIER                               { work().attribute_domain(DOMAIN_ENTIER); }
    | DOMAINE BOOLEEN                              { work().attribute_domain(DOMAIN_BOOLEEN); }
    ;

quotid..
    : QUOTID                                       { work().attribute_symbolic_value($1.symbol); }
    | quotid.. QUOTID                              { work().attribute_symbolic_value($2.symbol); }
    ;

paragraphe_effet
    : EFFET effets
    ;

effets
    : %empty
    | effets ID                                    { work().start_attribute($2, NATURE_ATTRIBUT, DOMAIN_BOOLEEN); }
      facette_effet.. FIN                          { work().commit_effect(); }
    ;

facette_effet..
    : %empty
    | facette_libelle                              { work().attribute_label($1.line, $1.symbol); }
    ;

paragraphe_constante
    : CONSTANTE constantes
    ;

constantes
    : %empty
    | constantes ID                                { work().start_attribute($2, NATURE_CONSTANTE, DOMAIN_NONE); }
      facette_constante.. FIN                      { work().commit_attribute(); }
    ;

facette_constante..
    : %empty
    | facette_constante.. facette_init_attribut
    | facette_constante.. facette_libelle          { work().attribute_label($2.line, $2.symbol); }
    | facette_constante.. facette_domaine
    ;

paragraphe_parametre
    : PARAMETRE parametres
    ;

parametres
    : %empty
    | parametres ID                                { work().start_attribute($2, NATURE_PARAMETRE_LOI, DOMAIN_REEL); }
      facette_parametre.. FIN                      { work().commit_attribute(); }
    ;

facette_parametre..
    : %empty
    | facette_parametre.. facette_init_attribut
    | facette_parametre.. facette_libelle          { work().attribute_label($2.line, $2.symbol); }
    ;

/* Equations */

paragraphe_equation
    : EQUATION equations
    ;

equations
    : %empty
    | equations ID                                 { work().start_equation($2); }
      facette_equations FIN                        { work().end_equation(); }
    ;

facette_equations
    : %empty
    | facette_equations facette_equation
    ;

facette_equation
    : GENRE LINEAIRE                               { work().equation_linear(); }
    | SI expression                                { work().equation_condition(PAYLOAD(2).operand); }
    | SYSTEME_EQUATIONS id_list                    { work().equation_systems(PAYLOAD(2).list); }
    | FORMULE equa_exp                             { work().equation_formula(PAYLOAD(2).part); }
    | facette_libelle                              { work().equation_label($1.symbol); }
    ;

equa_exp
    : equa_comp EQ equa_comp                       { PAYLOAD(1).part = work().difference(PAYLOAD(1).part, PAYLOAD(3).part, $2.line); }
    | equa_comp EQ expression                      { PAYLOAD(1).part = work().with_right_hand_side(PAYLOAD(1).part, PAYLOAD(3).operand, false, $2.line); }
    | expression EQ equa_comp                      { PAYLOAD(1).part = work().with_right_hand_side(PAYLOAD(3).part, PAYLOAD(1).operand, false, $2.line); }
    | expression EQ expression                     { work().skipped_equation($1.line); PAYLOAD(1).part = 0; }
    ;

equa_comp
    : inconnue_coef                                { PAYLOAD(1).part = work().part_of(PAYLOAD(1).term); }
    | LPAR equa_comp RPAR                          { PAYLOAD(1).part = PAYLOAD(2).part; }
    | MOINS equa_comp                              { PAYLOAD(1).part = work().negated(PAYLOAD(2).part, $1.line); }
    | equa_comp PLUS equa_comp                     { PAYLOAD(1).part = work().sum(PAYLOAD(1).part, PAYLOAD(3).part, $2.line); }
    | equa_comp MOINS equa_comp                    { PAYLOAD(1).part = work().difference(PAYLOAD(1).part, PAYLOAD(3).part, $2.line); }
    | expression PLUS equa_comp                    { PAYLOAD(1).part = work().with_right_hand_side(PAYLOAD(3).part, PAYLOAD(1).operand, true, $2.line); }
    | equa_comp PLUS expression                    { PAYLOAD(1).part = work().with_right_hand_side(PAYLOAD(1).part, PAYLOAD(3).operand, true, $2.line); }
    | expression MOINS equa_comp                   { PAYLOAD(1).part = work().with_right_hand_side(work().negated(PAYLOAD(3).part, $2.line), PAYLOAD(1).operand, true, $2.line); }
    | equa_comp MOINS expression                   { PAYLOAD(1).part = work().with_right_hand_side(PAYLOAD(1).part, PAYLOAD(3).operand, false, $2.line); }
    ;

inconnue_coef
    : inconnue                                     { PAYLOAD(1).term = work().with_unit_coefficient(PAYLOAD(1).term); }
    | inconnue FOIS expression                     { PAYLOAD(1).term = work().with_coefficient(PAYLOAD(1).term, PAYLOAD(3).operand); }
    | expression FOIS inconnue                     { PAYLOAD(1).term = work().with_coefficient(PAYLOAD(3).term, PAYLOAD(1).operand); }
    | inconnue DIV expression                      { PAYLOAD(1).term = work().with_inverse_coefficient(PAYLOAD(1).term, PAYLOAD(3).operand, $2.line); }
    ;

inconnue
    : POINTINT ident                               { PAYLOAD(1).term = work().unknown($2, PAYLOAD(2).operand); }
    ;

/* Occurrence rules and transitions */

paragraphe_occurrence
    : OCCURRENCE occurrences
    ;

occurrences
    : %empty
    | occurrences ID                               { work().start_occurrence($2); }
      facette_occurrence.. facette_action          { work().end_occurrence(); }
      FIN
    ;

facette_occurrence..
    : %empty
    | facette_occurrence.. facette_occurrence
    ;

facette_occurrence
    : SI expression                                { work().occurrence_condition($1.line, PAYLOAD(2).operand); }
    | facette_groupe                               { work().occurrence_group_set($1.line, PAYLOAD(1).group_set); }
    | facette_libelle                              { work().occurrence_label($1.symbol); }
    ;

facette_groupe
    : GROUPE                                       { work().start_group_list(); }
      group_id..                                   { PAYLOAD(1).group_set = work().listed_group_set(); }
    ;

group_id
    : ID                                           { work().add_listed_group($1); }
    ;

group_id..
    : group_id
    | group_id.. group_id
    ;

facette_action
    : POSSIBLE                                     { work().check_possible($1.line); }
      evenement..
    ;

evenement..
    : evenement
    | evenement.. OUBIEN evenement
    ;

evenement
    : en_tete_evenement ID                         { work().name_transition($2.symbol); }
      .facette_evenement..                         { work().end_transition(); }
    ;

en_tete_evenement
    : TRANSITION                                   { work().start_transition($1.line, TRANSITION_TRANSITION); }
    | DEFAILLANCE                                  { work().start_transition($1.line, TRANSITION_DEFAILLANCE); }
    | REPARATION                                   { work().start_transition($1.line, TRANSITION_REPARATION); }
    ;

.facette_evenement..
    : %empty
    | facette_evenement..
    ;

facette_evenement..
    : facette_evenement
    | facette_evenement.. facette_evenement
    ;

facette_evenement
    : facette_libelle                              { work().transition_label($1.symbol); }
    | LOI ID LPAR facette_arguments RPAR           { work().transition_law($2); }
    | PROVOQUE consequent..
    ;

facette_arguments
    : expression                                   { work().law_parameter(PAYLOAD(1).operand); }
    | facette_arguments SEP expression             { work().law_parameter(PAYLOAD(3).operand); }
    ;

consequent..
    : consequent                                   { work().append_action(); }
    | consequent.. SEP consequent                  { work().append_action(); }
    ;

consequent
    : ident ASSIGN expression                      { work().assignment($1, PAYLOAD(1).operand, PAYLOAD(3).operand); }
    | ident                                        { work().assign_true($1, PAYLOAD(1).operand); }
    | RESOUDRE_SYSTEME LPAR ID RPAR                { work().solve_system($1.line, $3.symbol); }
    ;

facette_libelle
    : LIBELLE LITERAL_STRING                       { $$.symbol = $2.symbol; }
    ;

/* Expressions and identifiers */

liste_sep_expression
    : expression
    | liste_sep_expressions
    ;

liste_sep_expressions
    : expression SEP liste_sep_expression          { PAYLOAD(1).operand = work().node(UOP_LIST, PAYLOAD(1).operand, PAYLOAD(3).operand, $2.line); }
    ;

expression
    : LITERAL_INTEGER                              { PAYLOAD(1).operand = work().integer_constant($1); }
    | LITERAL_REAL                                 { PAYLOAD(1).operand = work().real_constant($1); }
    | QUOTID                                       { PAYLOAD(1).operand = work().symbol_constant($1); }
    | VRAI                                         { PAYLOAD(1).operand = work().boolean_constant($1.line, true); }
    | FAUX                                         { PAYLOAD(1).operand = work().boolean_constant($1.line, false); }
    | ident
    | LPAR expression RPAR                         { PAYLOAD(1).operand = PAYLOAD(2).operand; }
    | expression OU expression                     { PAYLOAD(1).operand = work().node(UOP_OR, PAYLOAD(1).operand, PAYLOAD(3).operand, $2.line); }
    | expression ET expression                     { PAYLOAD(1).operand = work().node(UOP_AND, PAYLOAD(1).operand, PAYLOAD(3).operand, $2.line); }
    | expression EQ expression                     { PAYLOAD(1).operand = work().node(UOP_EQ, PAYLOAD(1).operand, PAYLOAD(3).operand, $2.line); }
    | expression NE expression                     { PAYLOAD(1).operand = work().node(UOP_NE, PAYLOAD(1).operand, PAYLOAD(3).operand, $2.line); }
    | expression GT expression                     { PAYLOAD(1).operand = work().node(UOP_GT, PAYLOAD(1).operand, PAYLOAD(3).operand, $2.line); }
    | expression GE expression                     { PAYLOAD(1).operand = work().node(UOP_GE, PAYLOAD(1).operand, PAYLOAD(3).operand, $2.line); }
    | expression LT expression                     { PAYLOAD(1).operand = work().node(UOP_LT, PAYLOAD(1).operand, PAYLOAD(3).operand, $2.line); }
    | expression LE expression                     { PAYLOAD(1).operand = work().node(UOP_LE, PAYLOAD(1).operand, PAYLOAD(3).operand, $2.line); }
    | expression PLUS expression                   { PAYLOAD(1).operand = work().node(UOP_ADD, PAYLOAD(1).operand, PAYLOAD(3).operand, $2.line); }
    | expression MOINS expression                  { PAYLOAD(1).operand = work().node(UOP_SUB, PAYLOAD(1).operand, PAYLOAD(3).operand, $2.line); }
    | expression FOIS expression                   { PAYLOAD(1).operand = work().node(UOP_MUL, PAYLOAD(1).operand, PAYLOAD(3).operand, $2.line); }
    | expression DIV expression                    { PAYLOAD(1).operand = work().node(UOP_DIV, PAYLOAD(1).operand, PAYLOAD(3).operand, $2.line); }
    | expression MODULO expression                 { PAYLOAD(1).operand = work().node(UOP_MOD, PAYLOAD(1).operand, PAYLOAD(3).operand, $2.line); }
    | expression PUISSANCE expression              { PAYLOAD(1).operand = work().node(UOP_POWER, PAYLOAD(1).operand, PAYLOAD(3).operand, $2.line); }
    | expression EXPR_COND LPAR liste_sep_expression RPAR
                                                   { PAYLOAD(1).operand = work().node(UOP_SELECT, PAYLOAD(1).operand, PAYLOAD(4).operand, $2.line); }
    | AUMOINS expression PARMI LPAR liste_sep_expressions RPAR
                                                   { PAYLOAD(1).operand = work().node(UOP_AT_LEAST, PAYLOAD(2).operand, PAYLOAD(5).operand, $1.line); }
    | AUMOINS expression PARMI expression          { PAYLOAD(1).operand = work().node(UOP_AT_LEAST, PAYLOAD(2).operand, PAYLOAD(4).operand, $1.line); }
    | MOINS expression %prec UNARYMINUS            { PAYLOAD(1).operand = work().node(UOP_NEG, PAYLOAD(2).operand, $1.line); }
    | NON expression                               { PAYLOAD(1).operand = work().node(UOP_NOT, PAYLOAD(2).operand, $1.line); }
    | RAND                                         { PAYLOAD(1).operand = work().leaf_node(UOP_RAND, $1.line); }
    | DATE_COURANTE                                { PAYLOAD(1).operand = work().leaf_node(UOP_CURRENT_DATE, $1.line); }
    | INTEGRALE LPAR expression RPAR               { PAYLOAD(1).operand = work().node(UOP_INTEGRAL, PAYLOAD(3).operand, $1.line); }
    | DEJA_REALISE LPAR expression RPAR            { PAYLOAD(1).operand = work().node(UOP_ALREADY_REALIZED, PAYLOAD(3).operand, $1.line); }
    | TEMPS_DE_SEJOUR LPAR expression RPAR         { PAYLOAD(1).operand = work().node(UOP_STATE_TIME, PAYLOAD(3).operand, $1.line); }
    ;

ident
    : ID LPAR liste_sep_expression RPAR            { PAYLOAD(1).operand = work().call($1, PAYLOAD(3).operand); }
    | ID DE ID                                     { PAYLOAD(1).operand = work().identifier($3.symbol, $1.symbol, $1.line); }
    | ID DE GLOBAL                                 { PAYLOAD(1).operand = work().identifier(work().global_name(), $1.symbol, $1.line); }
    | ID LPAR GLOBAL RPAR                          { PAYLOAD(1).operand = work().identifier(work().global_name(), $1.symbol, $1.line); }
    | ID                                           { PAYLOAD(1).operand = work().bare_name($1); }
    ;

/* Interaction rules */

paragraphe_interaction
    : INTERACTION interactions
    ;

interactions
    : %empty
    | interactions ID                              { work().start_interaction($2); }
      facette_interaction.. FIN                    { work().end_interaction(); }
    ;

facette_interaction..
    : facette_interaction
    | facette_interaction.. facette_interaction
    ;

facette_interaction
    : ETAPE id_list                                { work().interaction_steps($1.line, PAYLOAD(2).list); }
    | ETAPE LITERAL_INTEGER
    | facette_libelle                              { work().interaction_label($1.symbol); }
    | facette_groupe                               { work().interaction_group_set($1.line, PAYLOAD(1).group_set); }
    | facette_condition_interaction
    | facette_alors
    | facette_sinon
    ;

facette_condition_interaction
    : SI expression                                { work().interaction_condition($1.line, PAYLOAD(2).operand); }
    ;

facette_alors
    : ALORS                                        { work().then_actions($1.line); }
      consequent..
    ;

facette_sinon
    : SINON                                        { work().else_actions($1.line); }
      consequent..
    ;

%%

static int tlv_parse_lex() { return scanner_next_token(tlv_parse_lval); }

// Syntax errors: the first one ends the parse, as no production recovers.
// The message keeps its catalogued text; the tokens the grammar could take there follow it.
static int yyreport_syntax_error(const yypcontext_t* context) {
    work().syntax_error(parser_failure_text(PARSER_FAILURE::syntax));
    yysymbol_kind_t expected[YYNTOKENS];
    const int count = yypcontext_expected_tokens(context, expected, YYNTOKENS);
    std::vector<const char*> names;
    for (int i = 0; i < count; ++i)
        names.push_back(yysymbol_name(expected[i]));
    work().expected_tokens(names);
    return 0;
}

// The only other failure the generated parser reports is a full stack.
static void tlv_parse_error(const char*) {
    work().syntax_error(parser_failure_text(PARSER_FAILURE::stack_overflow));
}
