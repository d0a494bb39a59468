/* The FoxPro command grammar (LALR(1)). Expressions are re-emitted as texts of the SQL
   engine's expression language and the clauses recorded in the SQL engine's statement
   lists; the table commands fill TFoxStatement's own clauses. */
%require "3.8"
%define api.prefix {foxyy}
%define api.pure full
%define api.value.type {TSqlSem*}
%define api.token.prefix {TK_}
%param {TFoxParser* P} {void* scanner}

/* No conflict is left to the default resolution. INTO may stand right after FROM or at
   the end of a SELECT: the empty WHERE before an INTO right after FROM gives way to it by
   precedence. */
%expect 0

%code requires {
#include "provider/fox_parser.h"
}

%code {
int foxyylex(FOXYYSTYPE* lval, TFoxParser* P, void* scanner);
static void foxyyerror(TFoxParser* P, void*, const char* message) { ReportFoxSyntaxError(P, message); }
#define YYMAXDEPTH 1048
#define YYINITDEPTH 200
#define FAIL_IF(cond) do { if (cond) YYABORT; } while (0)
}

%token IDENT UINT NUMBER STRING ILLEGAL
%token SELECT DISTINCT FROM WHERE GROUP BY HAVING ORDER ASC DESC AS INTO TABLE DBF CURSOR ARRAY
%token INSERT VALUES UPDATE SET DELETE CREATE ALTER ADD COLUMN RENAME TO DROP PACK FREE TOP
%token NOT NULL AND OR LIKE IN BETWEEN IS TRUE FALSE
%token JOIN INNER LEFT RIGHT FULL OUTER ON UNION ALL
%token AUTOINC NEXTVALUE STEP SUM MIN MAX AVG COUNT CNT
%token NEQ GE LE

%precedence EMPTY_WHERE
%precedence INTO
%left OR
%left AND
%right NOT
%nonassoc '=' NEQ '<' '>' LE GE LIKE IN BETWEEN IS
%left '+' '-'
%left '*' '/' '%'
%right '^'

%%

command
  : select_command opt_semicolon   { P->SetKind(TFoxCommandKind::Select); }
  | insert_command opt_semicolon   { P->SetKind(TFoxCommandKind::Insert); }
  | update_command opt_semicolon   { P->SetKind(TFoxCommandKind::Update); }
  | delete_command opt_semicolon   { P->SetKind(TFoxCommandKind::Delete); }
  | create_command opt_semicolon   { P->SetKind(TFoxCommandKind::CreateTable); }
  | alter_command opt_semicolon    { P->SetKind(TFoxCommandKind::AlterTable); }
  | pack_command opt_semicolon     { P->SetKind(TFoxCommandKind::Pack); }
  ;

opt_semicolon : %empty | ';' ;

/* ---- names */

/* Words that name columns, aliases and targets: keywords included where nothing else
   could be meant. */
name_word
  : IDENT | NULL | DISTINCT | SUM | MIN | MAX | AVG | COUNT | CNT | STEP | NEXTVALUE
  | AUTOINC | TABLE | ADD | RENAME | TO | DBF | CURSOR | ARRAY | PACK | FREE | ASC | DESC
  | VALUES | DROP
  ;

/* Words that name a field inside an expression. */
ref_word
  : IDENT | SUM | MIN | MAX | AVG | COUNT | CNT | STEP | NEXTVALUE | AUTOINC | ADD | RENAME
  | DBF | CURSOR | ARRAY | FREE
  ;

/* Words after "alias.": a field of that table, whichever word names it. */
dotted_word
  : ref_word | NULL | DISTINCT | TABLE | TO | PACK | ASC | DESC | VALUES | DROP
  | SELECT | FROM | WHERE | GROUP | BY | HAVING | ORDER | AS | INTO | INSERT | UPDATE | SET
  | DELETE | CREATE | ALTER | COLUMN | TOP | NOT | AND | OR | LIKE | IN | BETWEEN | IS
  | JOIN | INNER | LEFT | RIGHT | FULL | OUTER | ON | UNION | ALL
  ;

/* A field named in ALTER TABLE: a word, or any name between quotes ([ORDER]). */
field_name
  : name_word
  | STRING      { $$ = P->NewSem($1->text.substr(1, $1->text.size() - 2)); }
  ;

/* A table: a quoted file name or a bare name with an optional extension ("x.dbf~"). */
table_name
  : STRING
  | IDENT
  | IDENT '.' extension       { $$ = P->NewSem($1->text + "." + $3->text); }
  | IDENT '.' extension '~'   { $$ = P->NewSem($1->text + "." + $3->text + "~"); }
  ;

extension : IDENT | DBF ;

/* ---- SELECT */

select_command
  : select_core select_rest opt_into
  | select_core into_clause select_rest
  | select_core select_body union_list union_end opt_order_by opt_into
  ;

/* UNION [ALL] SELECT ...: the ORDER BY and INTO after the last part are the whole
   result's. */
union_list : union_part | union_list union_part ;

union_part : UNION opt_all   { P->StartFoxUnion($2->number); } select_core select_body ;

opt_all
  : %empty  { $$ = P->NewSem(""); $$->number = 0; }
  | ALL     { $$ = P->NewSem(""); $$->number = 1; }
  ;

union_end : %empty   { P->EndFoxUnion(); } ;

select_core
  : select_head select_items FROM from_list
  | select_head select_items FROM from_item join_list
  ;

select_head
  : SELECT opt_top
  | SELECT DISTINCT opt_top   { P->GetCurrentAnalizer()->IsDistinct = true; }
  ;

opt_top : %empty | TOP UINT   { P->SetTop(nullptr, $2, false); } ;

select_items
  : '*'             { P->SelectAll(); }
  | column_list
  ;

column_list : column | column_list ',' column ;

column
  : expr                   { P->AddColumn($1, nullptr, false); }
  | expr AS name_word      { P->AddColumn($1, $3, false); }
  | IDENT '.' '*'          { P->AddQualifiedStar($1); }
  ;

from_list : from_item | from_list ',' from_item ;

from_item
  : table_name                  { FAIL_IF(!P->AddFoxTable($1, nullptr)); }
  | table_name IDENT            { FAIL_IF(!P->AddFoxTable($1, $2)); }
  | table_name AS name_word     { FAIL_IF(!P->AddFoxTable($1, $3)); }
  ;

/* Joins one after another, each with its ON condition: a JOIN b ON ... JOIN c ON ... */
join_list : join | join_list join ;

join : join_kind from_item ON expr   { P->AddJoin($1->number, $4); } ;

join_kind
  : JOIN              { $$ = P->NewSem(""); $$->number = jkLeftInnerJoin; }
  | INNER JOIN        { $$ = P->NewSem(""); $$->number = jkLeftInnerJoin; }
  | LEFT JOIN         { $$ = P->NewSem(""); $$->number = jkLeftOuterJoin; }
  | LEFT OUTER JOIN   { $$ = P->NewSem(""); $$->number = jkLeftOuterJoin; }
  | RIGHT JOIN        { $$ = P->NewSem(""); $$->number = jkRightOuterJoin; }
  | RIGHT OUTER JOIN  { $$ = P->NewSem(""); $$->number = jkRightOuterJoin; }
  | FULL JOIN         { $$ = P->NewSem(""); $$->number = jkFullOuterJoin; }
  | FULL OUTER JOIN   { $$ = P->NewSem(""); $$->number = jkFullOuterJoin; }
  ;

select_rest : select_body opt_order_by ;

select_body : opt_where opt_group_by opt_having ;

opt_into : %empty | into_clause ;

into_clause
  : INTO TABLE table_name     { FAIL_IF(!P->SetFoxInto(TFoxIntoKind::Table, $3)); }
  | INTO DBF table_name       { FAIL_IF(!P->SetFoxInto(TFoxIntoKind::Dbf, $3)); }
  | INTO CURSOR name_word     { FAIL_IF(!P->SetFoxInto(TFoxIntoKind::Cursor, $3)); }
  | INTO ARRAY name_word      { FAIL_IF(!P->SetFoxInto(TFoxIntoKind::Array, $3)); }
  ;

opt_where
  : %empty %prec EMPTY_WHERE
  | WHERE expr                { P->SetWhere($2); }
  ;

opt_group_by : %empty | GROUP BY group_list ;

group_list
  : order_item                 { P->AddGroupBy($1); }
  | group_list ',' order_item  { P->AddGroupBy($3); }
  ;

opt_having : %empty | HAVING expr   { P->AddHavingColumn($2); } ;

opt_order_by : %empty | ORDER BY order_list ;

order_list
  : order_item opt_direction                  { P->AddOrderBy($1, $2->number); }
  | order_list ',' order_item opt_direction   { P->AddOrderBy($3, $4->number); }
  ;

order_item
  : name_word
  | IDENT '.' name_word   { $$ = P->NewSem($1->text + "." + $3->text); }
  | UINT                  { $$ = $1; $$->number = 1; }
  ;

opt_direction
  : %empty  { $$ = P->NewSem(""); $$->number = 0; }
  | ASC     { $$ = P->NewSem(""); $$->number = 0; }
  | DESC    { $$ = P->NewSem(""); $$->number = 1; }
  ;

/* ---- expressions */

expr
  : primary
  | expr OR expr            { $$ = P->Binary($1, " OR ", $3, TSqlParser::kLevelLogic); }
  | expr AND expr           { $$ = P->Binary($1, " AND ", $3, TSqlParser::kLevelLogic); }
  | NOT expr                { $$ = P->Not($2); }
  | expr '=' expr           { $$ = P->Binary($1, " = ", $3, TSqlParser::kLevelCompare); }
  | expr NEQ expr           { $$ = P->Binary($1, " <> ", $3, TSqlParser::kLevelCompare); }
  | expr '<' expr           { $$ = P->Binary($1, " < ", $3, TSqlParser::kLevelCompare); }
  | expr '>' expr           { $$ = P->Binary($1, " > ", $3, TSqlParser::kLevelCompare); }
  | expr LE expr            { $$ = P->Binary($1, " <= ", $3, TSqlParser::kLevelCompare); }
  | expr GE expr            { $$ = P->Binary($1, " >= ", $3, TSqlParser::kLevelCompare); }
  | expr LIKE string        { $$ = P->Like($1, $3, nullptr, false); }
  | expr NOT LIKE string    { $$ = P->Like($1, $4, nullptr, true); }
  | expr IN '(' expr_list ')'        { $$ = P->InList($1, $4, false); }
  | expr NOT IN '(' expr_list ')'    { $$ = P->InList($1, $5, true); }
  | expr BETWEEN primary AND primary { $$ = P->Between($1, $3, $5, false); }
  | expr IS NULL            { $$ = P->IsNull($1, false); }
  | expr IS NOT NULL        { $$ = P->IsNull($1, true); }
  | expr '+' expr           { $$ = P->Binary($1, " + ", $3, TSqlParser::kLevelAdd); }
  | expr '-' expr           { $$ = P->Binary($1, " - ", $3, TSqlParser::kLevelAdd); }
  | expr '*' expr           { $$ = P->Binary($1, " * ", $3, TSqlParser::kLevelMult); }
  | expr '/' expr           { $$ = P->Binary($1, " / ", $3, TSqlParser::kLevelMult); }
  | expr '%' expr           { $$ = P->Binary($1, " MOD ", $3, TSqlParser::kLevelMult); }
  | expr '^' expr           { $$ = P->Binary($1, " ^ ", $3, TSqlParser::kLevelPower, true); }
  ;

primary
  : constant
  | ref_word                  { $$ = P->FieldRef(nullptr, $1); }
  | IDENT '.' dotted_word     { $$ = P->FieldRef($1, $3); }
  | '(' expr ')'              { $$ = P->Paren($2); }
  | IDENT '(' ')'             { $$ = P->FoxCall($1, nullptr); }
  | IDENT '(' expr_list ')'   { $$ = P->FoxCall($1, $3); }
  | LEFT '(' expr_list ')'    { $$ = P->FoxCall($1, $3); }
  | RIGHT '(' expr_list ')'   { $$ = P->FoxCall($1, $3); }
  | LIKE '(' expr ',' expr ')'               { $$ = P->FoxLike($3, $5); }
  | '-' primary  { $$ = P->Unary("-", $2); }
  | '+' primary  { $$ = P->Unary("+", $2); }
  | aggregate
  ;

aggregate
  : SUM '(' opt_distinct expr ')'     { $$ = P->AddAggregate(akSUM, $4, $3->number); }
  | MIN '(' opt_distinct expr ')'     { $$ = P->AddAggregate(akMIN, $4, $3->number); }
  | MAX '(' opt_distinct expr ')'     { $$ = P->AddAggregate(akMAX, $4, $3->number); }
  | AVG '(' opt_distinct expr ')'     { $$ = P->AddAggregate(akAVG, $4, $3->number); }
  | COUNT '(' '*' ')'                 { $$ = P->AddAggregate(akCOUNT, nullptr, false); }
  | CNT '(' '*' ')'                   { $$ = P->AddAggregate(akCOUNT, nullptr, false); }
  | COUNT '(' opt_distinct expr ')'   { $$ = P->AddAggregate(akCOUNT, $4, $3->number); }
  | CNT '(' opt_distinct expr ')'     { $$ = P->AddAggregate(akCOUNT, $4, $3->number); }
  ;

opt_distinct
  : %empty    { $$ = P->NewSem(""); $$->number = 0; }
  | DISTINCT  { $$ = P->NewSem(""); $$->number = 1; }
  ;

expr_list
  : expr                 { $$ = P->List(nullptr, $1); }
  | expr_list ',' expr   { $$ = P->List($1, $3); }
  ;

string : STRING   { $$ = P->FoxString($1); } ;

constant
  : UINT          { $$ = P->Constant($1); }
  | NUMBER        { $$ = P->Constant($1); }
  | string
  | TRUE          { $$ = P->NewSem("True"); }
  | FALSE         { $$ = P->NewSem("False"); }
  | NULL          { $$ = P->NewSem("NULL"); }
  | ':' name_word { $$ = P->Parameter($2); }
  ;

/* ---- INSERT, UPDATE, DELETE */

insert_command
  : INSERT INTO insert_target opt_insert_fields VALUES '(' insert_values ')'
      { P->EndInsertClause(); }
  | INSERT INTO insert_target opt_insert_fields insert_select
      { P->CurrentInsertItem().SubqueryIndex =
          static_cast<int>(P->GetCurrentAnalizer()->SubqueryList.size()) - 1;
        P->EndInsertClause(); }
  ;

insert_target : table_name   { FAIL_IF(!P->SetInsertTarget($1)); } ;

opt_insert_fields
  : %empty               { P->CurrentInsertItem().FieldNames.push_back("*"); }
  | '(' insert_fields ')'
  ;

insert_fields
  : name_word                     { P->CurrentInsertItem().FieldNames.push_back($1->text); }
  | insert_fields ',' name_word   { P->CurrentInsertItem().FieldNames.push_back($3->text); }
  ;

insert_values
  : expr                     { P->CurrentInsertItem().ExprList.push_back($1->text); }
  | insert_values ',' expr   { P->CurrentInsertItem().ExprList.push_back($3->text); }
  ;

insert_select
  : { P->CreateNewSubquery(); } select_core select_rest   { P->CloseSubquery(); }
  ;

update_command
  : UPDATE update_target SET assignment_list opt_where
  ;

update_target : table_name   { FAIL_IF(!P->SetTarget($1)); } ;

assignment_list : assignment | assignment_list ',' assignment ;

assignment
  : name_word '=' expr   { P->AddUpdateColumn($1, $3->text == "NULL" ? nullptr : $3); }
  ;

delete_command
  : DELETE FROM update_target opt_where
  ;

/* ---- CREATE TABLE, ALTER TABLE, PACK */

create_command
  : CREATE TABLE create_target opt_free '(' clause_list ')'
  ;

create_target : table_name   { FAIL_IF(!P->SetTarget($1)); } ;

opt_free : %empty | FREE ;

clause_list
  : field_clause                   { P->AddCreateClause(); }
  | clause_list ',' field_clause   { P->AddCreateClause(); }
  ;

field_clause : clause_name field_type opt_null_clause ;

clause_name
  : name_word   { P->Clause() = TFoxFieldClause(); P->Clause().Name = $1->text; }
  | STRING      { P->Clause() = TFoxFieldClause(); P->Clause().Name = $1->text.substr(1, $1->text.size() - 2); }
  ;

field_type
  : IDENT                              { FAIL_IF(!P->SetClauseType($1, nullptr, nullptr)); }
  | IDENT '(' UINT ')'                 { FAIL_IF(!P->SetClauseType($1, $3, nullptr)); }
  | IDENT '(' UINT ',' UINT ')'        { FAIL_IF(!P->SetClauseType($1, $3, $5)); }
  | IDENT AUTOINC                      { FAIL_IF(!P->SetClauseType($1, nullptr, nullptr));
                                         P->SetClauseAutoInc(nullptr, nullptr); }
  | IDENT AUTOINC NEXTVALUE UINT       { FAIL_IF(!P->SetClauseType($1, nullptr, nullptr));
                                         P->SetClauseAutoInc($4, nullptr); }
  | IDENT AUTOINC NEXTVALUE UINT STEP UINT
                                       { FAIL_IF(!P->SetClauseType($1, nullptr, nullptr));
                                         P->SetClauseAutoInc($4, $6); }
  ;

opt_null_clause
  : %empty
  | NULL        { P->Clause().Nullable = true; }
  | NOT NULL    { P->Clause().Nullable = false; }
  ;

alter_command
  : ALTER TABLE alter_target alter_list
  ;

alter_target : table_name   { FAIL_IF(!P->SetTarget($1)); } ;

alter_list : alter_action | alter_list alter_action ;

alter_action
  : ADD opt_column field_clause        { P->AddAlter(TFoxAlterKind::Add, nullptr, nullptr); }
  | ALTER opt_column field_clause      { P->AddAlter(TFoxAlterKind::Alter, nullptr, nullptr); }
  | RENAME opt_column field_name TO field_name
                                       { P->AddAlter(TFoxAlterKind::Rename, $3, $5); }
  | DROP opt_column field_name         { P->AddAlter(TFoxAlterKind::Drop, $3, nullptr); }
  ;

opt_column : %empty | COLUMN ;

pack_command
  : PACK create_target
  | PACK TABLE create_target
  ;

%%
