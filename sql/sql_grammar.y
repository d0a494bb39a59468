/* The SQL grammar (LALR(1)). The actions re-emit every expression as text of the
   expression language and record the clauses in the analyser through TSqlParser. */
%require "3.8"
%define api.prefix {sqlyy}
%define api.pure full
%define api.value.type {TSqlSem*}
%define api.token.prefix {TK_}
%param {TSqlParser* P} {void* scanner}

/* No conflicts are left to the default resolution: precedence settles the operators and
   "SET a = b = (SELECT ...)", whose assignment ends before the second "=" as the rule
   takes the precedence of "=". A new conflict fails the build. */
%expect 0

%code requires {
#include "sql/sql_parser.h"
}

%code {
#include "sql/sql_errors.h"
int sqlyylex(SQLYYSTYPE* lval, TSqlParser* P, void* scanner);
static void sqlyyerror(TSqlParser* P, void*, const char* message) { ReportSqlSyntaxError(P, message); }
#define YYMAXDEPTH 1048
#define YYINITDEPTH 200
#define SEM(x) (x)
#define FAIL_IF(cond) do { if (cond) YYABORT; } while (0)
}

%token IDENT UINT NUMBER STRING ILLEGAL
%token TOP SELECT DISTINCT TRUE FALSE AND OR NOT FROM WHERE ORDER BY ASC DESC AS INNER
%token OUTER FULL JOIN ON GROUP ANY ALL SUM AVG COUNT MIN MAX STDEV BETWEEN IN LIKE LEFT
%token RIGHT HAVING LEADING TRAILING BOTH TRIM EXTRACT YEAR MONTH DAY HOUR MINUTE SECOND
%token SUBSTRING FOR DELETE UPDATE INSERT INTO VALUES SET CAST CHAR INTEGER BOOLEAN DATE
%token DATETIME TIME FLOAT ESCAPE CREATE TABLE SMALLINT MONEY AUTOINC PRIMARY KEY BLOB
%token INDEX UNIQUE DROP TRANSFORM PIVOT UNION WITH IS NULL MOD DIV SHL SHR ALTER COLUMN
%token ADD APPEND CASE WHEN THEN ELSE END PACK ZAP REINDEX FIELDS USING RANGE TO
%token NEQ GE LE

%left OR
%left AND
%right NOT
%left '=' NEQ '<' '>' LE GE BETWEEN IN LIKE
%left '+' '-'
%left '*' '/' MOD DIV SHL SHR
%precedence UMINUS
%right '^'

%%

statement
  : select_statement        { P->SetStatement(ssSelect); }
  | transform_statement     { P->SetStatement(ssSelect); }
  | union_statement         { P->SetStatement(ssUnion); }
  | update_statement        { P->SetStatement(ssUpdate); }
  | delete_statement        { P->SetStatement(ssDelete); }
  | insert_statement        { P->SetStatement(ssInsert); }
  | create_table_statement  { P->SetStatement(ssCreateTable); }
  | alter_table_statement   { P->SetStatement(ssAlterTable); }
  | create_index_statement  { P->SetStatement(ssCreateIndex); }
  | drop_table_statement    { P->SetStatement(ssDropTable); }
  | drop_index_statement    { P->SetStatement(ssDropIndex); }
  | pack_statement          { P->SetStatement(ssPackTable); }
  | zap_statement           { P->SetStatement(ssZapTable); }
  | reindex_statement       { P->SetStatement(ssReindexTable); }
  ;

opt_semicolon : %empty | ';' ;

/* ---- SELECT */

select_statement
  : select_head select_items from_clause opt_where opt_user_range opt_group_by opt_order_by
    opt_into opt_semicolon
  ;

select_head
  : top_before SELECT top_after opt_distinct   { P->SetTop($1, $3, false); }
  ;

top_before : %empty { $$ = nullptr; } | TOP UINT { $$ = $2; } ;
top_after  : %empty { $$ = nullptr; } | TOP UINT { $$ = $2; } ;
opt_distinct : %empty | DISTINCT { P->GetCurrentAnalizer()->IsDistinct = true; } ;

select_items
  : '*'           { P->SelectAll(); }
  | column_list
  ;

column_list : column | column_list ',' column ;

column
  : column_expr opt_alias                                 { P->AddColumn($1, $2, false); }
  | IDENT '.' '*'                                         { P->AddQualifiedStar($1); }
  | CAST '(' column_expr AS cast_type ')' opt_alias
      { P->SetPendingCast($5->number, $5); P->AddColumn($3, $7, false); }
  ;

opt_alias : %empty { $$ = nullptr; } | IDENT { $$ = $1; } | AS IDENT { $$ = $2; } ;

cast_type
  : CHAR '(' UINT ')'   { $$ = $3; $$->number = tkChar; }
  | INTEGER             { $$ = P->NewSem(""); $$->number = tkInteger; }
  | BOOLEAN             { $$ = P->NewSem(""); $$->number = tkBoolean; }
  | DATE                { $$ = P->NewSem(""); $$->number = tkDate; }
  | TIME                { $$ = P->NewSem(""); $$->number = tkTime; }
  | DATETIME            { $$ = P->NewSem(""); $$->number = tkDateTime; }
  | FLOAT               { $$ = P->NewSem(""); $$->number = tkFloat; }
  | MONEY               { $$ = P->NewSem(""); $$->number = tkMoney; }
  ;

column_expr
  : field_ref
  | constant
  | function_call
  | trim_call
  | extract_call
  | substring_call
  | case_expr
  | subquery                          { $$ = P->AddSubqueryInSelect(); }
  | column_expr '+' column_expr       { $$ = P->Binary($1, " + ", $3, TSqlParser::kLevelAdd); }
  | column_expr '-' column_expr       { $$ = P->Binary($1, " - ", $3, TSqlParser::kLevelAdd); }
  | column_expr '*' column_expr       { $$ = P->Binary($1, " * ", $3, TSqlParser::kLevelMult); }
  | column_expr '/' column_expr       { $$ = P->Binary($1, " / ", $3, TSqlParser::kLevelMult); }
  | column_expr MOD column_expr       { $$ = P->Binary($1, " MOD ", $3, TSqlParser::kLevelMult); }
  | column_expr DIV column_expr       { $$ = P->Binary($1, " DIV ", $3, TSqlParser::kLevelMult); }
  | column_expr SHL column_expr       { $$ = P->Binary($1, " SHL ", $3, TSqlParser::kLevelMult); }
  | column_expr SHR column_expr       { $$ = P->Binary($1, " SHR ", $3, TSqlParser::kLevelMult); }
  | column_expr '^' column_expr       { $$ = P->Binary($1, " ^ ", $3, TSqlParser::kLevelPower, true); }
  | column_expr '>' column_expr       { $$ = P->Binary($1, " > ", $3, TSqlParser::kLevelCompare); }
  | column_expr '<' column_expr       { $$ = P->Binary($1, " < ", $3, TSqlParser::kLevelCompare); }
  | column_expr NEQ column_expr       { $$ = P->Binary($1, " <> ", $3, TSqlParser::kLevelCompare); }
  | column_expr GE column_expr        { $$ = P->Binary($1, " >= ", $3, TSqlParser::kLevelCompare); }
  | column_expr LE column_expr        { $$ = P->Binary($1, " <= ", $3, TSqlParser::kLevelCompare); }
  | column_expr '=' column_expr       { $$ = P->Binary($1, " = ", $3, TSqlParser::kLevelCompare); }
  | column_expr AND column_expr       { $$ = P->Binary($1, " AND ", $3, TSqlParser::kLevelLogic); }
  | column_expr OR column_expr        { $$ = P->Binary($1, " OR ", $3, TSqlParser::kLevelLogic); }
  | '-' column_expr %prec UMINUS      { $$ = P->Unary("-", $2); }
  | '+' column_expr %prec UMINUS      { $$ = P->Unary("+", $2); }
  | '(' column_expr ')'               { $$ = P->Paren($2); }
  | SUM '(' opt_distinct_arg column_expr ')'    { $$ = P->AddAggregate(akSUM, $4, $3->number); }
  | MIN '(' opt_distinct_arg column_expr ')'    { $$ = P->AddAggregate(akMIN, $4, $3->number); }
  | MAX '(' opt_distinct_arg column_expr ')'    { $$ = P->AddAggregate(akMAX, $4, $3->number); }
  | AVG '(' opt_distinct_arg column_expr ')'    { $$ = P->AddAggregate(akAVG, $4, $3->number); }
  | STDEV '(' opt_distinct_arg column_expr ')'  { $$ = P->AddAggregate(akSTDEV, $4, $3->number); }
  | COUNT '(' '*' ')'                           { $$ = P->AddAggregate(akCOUNT, nullptr, false); }
  | COUNT '(' opt_distinct_arg column_expr ')'  { $$ = P->AddAggregate(akCOUNT, $4, $3->number); }
  ;

opt_distinct_arg
  : %empty    { $$ = P->NewSem(""); $$->number = 0; }
  | DISTINCT  { $$ = P->NewSem(""); $$->number = 1; }
  ;

function_call
  : IDENT '(' ')'                     { $$ = P->Call($1->text, {}); }
  | IDENT '(' '*' ')'                 { $$ = P->Call($1->text, {"*"}); }
  | IDENT '(' column_expr_list ')'    { $$ = P->Call($1->text, $3->list); }
  ;

column_expr_list
  : column_expr                       { $$ = P->List(nullptr, $1); }
  | column_expr_list ',' column_expr  { $$ = P->List($1, $3); }
  ;

trim_call
  : TRIM '(' trim_kind STRING FROM condition ')'   { $$ = P->Trim($3->number, $4, $6); }
  ;

trim_kind
  : LEADING   { $$ = P->NewSem(""); $$->number = 0; }
  | TRAILING  { $$ = P->NewSem(""); $$->number = 1; }
  | BOTH      { $$ = P->NewSem(""); $$->number = 2; }
  ;

extract_call
  : EXTRACT '(' extract_part FROM condition ')'  { $$ = P->Extract($3->number, $5); }
  ;

extract_part
  : YEAR    { $$ = P->NewSem(""); $$->number = 0; }
  | MONTH   { $$ = P->NewSem(""); $$->number = 1; }
  | DAY     { $$ = P->NewSem(""); $$->number = 2; }
  | HOUR    { $$ = P->NewSem(""); $$->number = 3; }
  | MINUTE  { $$ = P->NewSem(""); $$->number = 4; }
  | SECOND  { $$ = P->NewSem(""); $$->number = 5; }
  ;

substring_call
  : SUBSTRING '(' condition FROM UINT ')'            { $$ = P->Substring($3, $5, nullptr); }
  | SUBSTRING '(' condition FROM UINT FOR UINT ')'   { $$ = P->Substring($3, $5, $7); }
  ;

case_expr
  : CASE when_list opt_else END   { $$ = P->NewSem("CASE " + $2->text + $3->text + " END"); }
  ;

when_list
  : WHEN column_expr THEN case_value
      { $$ = P->NewSem("WHEN " + $2->text + " THEN " + $4->text); }
  | when_list WHEN column_expr THEN case_value
      { $$ = P->NewSem($1->text + " WHEN " + $3->text + " THEN " + $5->text); }
  ;

opt_else
  : %empty              { $$ = P->NewSem(""); }
  | ELSE case_value     { $$ = P->NewSem(" ELSE " + $2->text); }
  ;

case_value
  : UINT | NUMBER | STRING
  | TRUE    { $$ = P->Constant($1); }
  | FALSE   { $$ = P->Constant($1); }
  ;

field_ref
  : IDENT               { $$ = P->FieldRef(nullptr, $1); }
  | IDENT '.' IDENT     { $$ = P->FieldRef($1, $3); }
  ;

constant
  : UINT          { $$ = P->Constant($1); }
  | NUMBER        { $$ = P->Constant($1); }
  | STRING        { $$ = P->Constant($1); }
  | TRUE          { $$ = P->Constant($1); }
  | FALSE         { $$ = P->Constant($1); }
  | ':' IDENT     { $$ = P->Parameter($2); }
  ;

constant_list
  : constant                    { $$ = P->List(nullptr, $1); }
  | constant_list ',' constant  { $$ = P->List($1, $3); }
  ;

/* ---- FROM and joins */

from_clause
  : FROM table_list
  | FROM table_ref join_list
  ;

table_list : table_ref | table_list ',' table_ref ;

table_ref
  : IDENT               { P->AddTable($1, nullptr, false); }
  | IDENT IDENT         { P->AddTable($1, $2, false); }
  | STRING              { P->AddTable($1, nullptr, true); }
  | STRING IDENT        { P->AddTable($1, $2, true); }
  | subquery IDENT      { P->AddSubqueryTable($2); }
  ;

join_list : join | join_list join ;

join
  : join_kind table_ref ON join_condition   { P->AddJoin($1->number, $4); }
  ;

join_kind
  : JOIN                { $$ = P->NewSem(""); $$->number = jkLeftInnerJoin; }
  | INNER JOIN          { $$ = P->NewSem(""); $$->number = jkLeftInnerJoin; }
  | LEFT INNER JOIN     { $$ = P->NewSem(""); $$->number = jkLeftInnerJoin; }
  | LEFT JOIN           { $$ = P->NewSem(""); $$->number = jkLeftOuterJoin; }
  | OUTER JOIN          { $$ = P->NewSem(""); $$->number = jkLeftOuterJoin; }
  | LEFT OUTER JOIN     { $$ = P->NewSem(""); $$->number = jkLeftOuterJoin; }
  | RIGHT INNER JOIN    { $$ = P->NewSem(""); $$->number = jkRightInnerJoin; }
  | RIGHT JOIN          { $$ = P->NewSem(""); $$->number = jkRightOuterJoin; }
  | RIGHT OUTER JOIN    { $$ = P->NewSem(""); $$->number = jkRightOuterJoin; }
  | FULL OUTER JOIN     { $$ = P->NewSem(""); $$->number = jkFullOuterJoin; }
  ;

join_condition
  : join_field '=' join_field         { $$ = P->JoinComparison($1, "=", $3); }
  | join_field NEQ join_field         { $$ = P->JoinComparison($1, "<>", $3); }
  | join_field GE join_field          { $$ = P->JoinComparison($1, ">=", $3); }
  | join_field LE join_field          { $$ = P->JoinComparison($1, "<=", $3); }
  | join_field '>' join_field         { $$ = P->JoinComparison($1, ">", $3); }
  | join_field '<' join_field         { $$ = P->JoinComparison($1, "<", $3); }
  | '(' join_condition ')'            { $$ = P->Paren($2); }
  | join_condition AND join_condition { $$ = P->Binary($1, " AND ", $3, TSqlParser::kLevelLogic); }
  | join_condition OR join_condition  { $$ = P->Binary($1, " OR ", $3, TSqlParser::kLevelLogic); }
  | join_condition '+' join_condition { $$ = P->Binary($1, " + ", $3, TSqlParser::kLevelAdd); }
  | join_condition '*' join_condition { $$ = P->Binary($1, " * ", $3, TSqlParser::kLevelMult); }
  | join_condition '/' join_condition { $$ = P->Binary($1, " / ", $3, TSqlParser::kLevelMult); }
  | '-' join_condition %prec UMINUS   { $$ = P->Unary("-", $2); }
  | '+' join_condition %prec UMINUS   { $$ = P->Unary("+", $2); }
  | join_condition LIKE STRING opt_escape          { $$ = P->Like($1, $3, $4, false); }
  | join_condition NOT LIKE STRING opt_escape      { $$ = P->Like($1, $4, $5, true); }
  | join_condition IN '(' constant_list ')'        { $$ = P->InList($1, $4, false); }
  | join_condition NOT IN '(' constant_list ')'    { $$ = P->InList($1, $5, true); }
  | join_condition BETWEEN constant AND constant   { $$ = P->Between($1, $3, $5, false); }
  | IDENT '(' ')'                     { $$ = P->Call($1->text, {}); }
  | IDENT '(' condition_list ')'      { $$ = P->Call($1->text, $3->list); }
  | LEFT '(' ')'                      { $$ = P->Call("LEFT", {}); }
  | LEFT '(' condition_list ')'       { $$ = P->Call("LEFT", $3->list); }
  | RIGHT '(' ')'                     { $$ = P->Call("RIGHT", {}); }
  | RIGHT '(' condition_list ')'      { $$ = P->Call("RIGHT", $3->list); }
  ;

join_field
  : IDENT '.' IDENT     { $$ = P->JoinField($1, $3); }
  | IDENT               { $$ = P->JoinField(nullptr, $1); }
  ;

/* ---- conditions */

condition
  : field_ref
  | constant
  | trim_call
  | extract_call
  | substring_call
  | null_test
  | IDENT '(' ')'                     { $$ = P->Call($1->text, {}); }
  | IDENT '(' condition_list ')'      { $$ = P->Call($1->text, $3->list); }
  | LEFT '(' ')'                      { $$ = P->Call("LEFT", {}); }
  | LEFT '(' condition_list ')'       { $$ = P->Call("LEFT", $3->list); }
  | RIGHT '(' ')'                     { $$ = P->Call("RIGHT", {}); }
  | RIGHT '(' condition_list ')'      { $$ = P->Call("RIGHT", $3->list); }
  | condition BETWEEN field_ref AND field_ref     { $$ = P->Between($1, $3, $5, false); }
  | condition BETWEEN constant AND constant       { $$ = P->Between($1, $3, $5, $2->where_mode); }
  | condition IN '(' constant_list ')'            { $$ = P->InList($1, $4, false); }
  | condition NOT IN '(' constant_list ')'        { $$ = P->InList($1, $5, true); }
  | condition IN subquery_predicate               { $$ = P->InSubquery($1, false); }
  | condition NOT IN subquery_predicate           { $$ = P->InSubquery($1, true); }
  | condition LIKE STRING opt_escape              { $$ = P->Like($1, $3, $4, false); }
  | condition NOT LIKE STRING opt_escape          { $$ = P->Like($1, $4, $5, true); }
  | '-' condition %prec UMINUS        { $$ = P->Unary("-", $2); }
  | '+' condition %prec UMINUS        { $$ = P->Unary("+", $2); }
  | condition '+' condition           { $$ = P->Binary($1, " + ", $3, TSqlParser::kLevelAdd); }
  | condition '-' condition           { $$ = P->Binary($1, " - ", $3, TSqlParser::kLevelAdd); }
  | condition '*' condition           { $$ = P->Binary($1, " * ", $3, TSqlParser::kLevelMult); }
  | condition '/' condition           { $$ = P->Binary($1, " / ", $3, TSqlParser::kLevelMult); }
  | condition MOD condition           { $$ = P->Binary($1, " MOD ", $3, TSqlParser::kLevelMult); }
  | condition DIV condition           { $$ = P->Binary($1, " DIV ", $3, TSqlParser::kLevelMult); }
  | condition SHL condition           { $$ = P->Binary($1, " SHL ", $3, TSqlParser::kLevelMult); }
  | condition SHR condition           { $$ = P->Binary($1, " SHR ", $3, TSqlParser::kLevelMult); }
  | condition '^' condition           { $$ = P->Binary($1, " ^ ", $3, TSqlParser::kLevelPower, true); }
  | condition '=' condition           { $$ = P->Comparison($1, $2, $3, "="); }
  | condition GE condition            { $$ = P->Comparison($1, $2, $3, ">="); }
  | condition LE condition            { $$ = P->Comparison($1, $2, $3, "<="); }
  | condition '>' condition           { $$ = P->Comparison($1, $2, $3, ">"); }
  | condition '<' condition           { $$ = P->Comparison($1, $2, $3, "<"); }
  | condition NEQ condition           { $$ = P->Comparison($1, $2, $3, "<>"); }
  | condition AND condition           { $$ = P->Binary($1, " AND ", $3, TSqlParser::kLevelLogic); }
  | condition OR condition            { $$ = P->Binary($1, " OR ", $3, TSqlParser::kLevelLogic); }
  | NOT condition                     { $$ = P->Not($2); }
  | '(' condition ')'                 { $$ = P->Paren($2); }
  | subquery_predicate                { $$ = P->InSubquery(nullptr, false); }
  ;

condition_list
  : condition                         { $$ = P->List(nullptr, $1); }
  | condition_list ',' condition      { $$ = P->List($1, $3); }
  ;

opt_escape : %empty { $$ = nullptr; } | ESCAPE STRING { $$ = $2; } ;

null_test
  : field_ref IS NULL         { $$ = P->IsNull($1, false); }
  | field_ref IS NOT NULL     { $$ = P->IsNull($1, true); }
  ;

subquery_predicate
  : subquery                  { P->SetSubqueryKind(skAny); }
  | ANY subquery              { P->SetSubqueryKind(skAny); }
  | ALL subquery              { P->SetSubqueryKind(skAll); }
  ;

subquery
  : '(' sub_select ')'                                      { P->CloseSubquery(); }
  | '(' sub_select UNION { P->MarkSubqueryUnion(); } union_select ')'  { P->CloseSubquery(); }
  ;

sub_select
  : sub_head select_items from_clause opt_where opt_user_range opt_group_by opt_order_by
  ;

sub_head
  : top_before SELECT { P->CreateNewSubquery(); } top_after opt_distinct
      { P->SetTop($1, $4, true); }
  ;

union_select
  : SELECT { P->StartUnion(); } opt_distinct select_items from_clause opt_where opt_user_range
    opt_group_by opt_order_by
  ;

opt_where : %empty | WHERE condition   { P->SetWhere($2); } ;

opt_user_range
  : %empty
  | SET RANGE FOR FIELDS string_list FROM range_list TO range_list USING INDEX STRING
      { P->SetUserRange($5, $7, $9, $12); }
  ;

string_list
  : STRING                    { $$ = P->List(nullptr, $1); }
  | string_list ',' STRING    { $$ = P->List($1, $3); }
  ;

range_list
  : range_value                 { $$ = P->List(nullptr, $1); }
  | range_list ',' range_value  { $$ = P->List($1, $3); }
  ;

range_value : STRING | UINT | NUMBER | ':' IDENT { $$ = P->Parameter($2); } ;

opt_group_by
  : %empty
  | GROUP BY group_list opt_having
  ;

group_list
  : group_item                  { P->AddGroupBy($1); }
  | group_list ',' group_item   { P->AddGroupBy($3); }
  ;

group_item
  : IDENT
  | IDENT '.' IDENT   { $$ = P->NewSem($1->text + "." + $3->text); }
  | UINT              { $$ = $1; $$->number = 1; }
  ;

opt_having : %empty | HAVING column_expr   { P->AddHavingColumn($2); } ;

opt_order_by
  : %empty
  | ORDER BY order_list
  ;

order_list
  : group_item opt_asc_desc                 { P->AddOrderBy($1, $2->number); }
  | order_list ',' group_item opt_asc_desc  { P->AddOrderBy($3, $4->number); }
  ;

opt_asc_desc
  : %empty  { $$ = P->NewSem(""); $$->number = 0; }
  | ASC     { $$ = P->NewSem(""); $$->number = 0; }
  | DESC    { $$ = P->NewSem(""); $$->number = 1; }
  ;

opt_into : %empty | INTO IDENT FOR APPEND   { P->SetInto($2); } ;

/* ---- UNION and TRANSFORM */

union_statement
  : select_statement UNION union_select opt_semicolon
  ;

transform_statement
  : TRANSFORM transform_list select_statement PIVOT column_expr { P->SetPivot($5); } opt_pivot_in
    opt_semicolon
  ;

transform_list : transform_column | transform_list ',' transform_column ;

transform_column
  : column_expr                               { P->AddColumn($1, nullptr, true); }
  | CAST '(' column_expr AS cast_type ')'
      { P->SetPendingCast($5->number, $5); P->AddColumn($3, nullptr, true); }
  ;

opt_pivot_in
  : %empty
  | IN '(' constant_list ')'    { P->SetPivotIn($3); }
  | IN subquery                 { P->SetPivotFromSubquery(); }
  ;

/* ---- UPDATE, DELETE, INSERT */

update_statement
  : UPDATE table_ref SET assignment_list opt_where opt_semicolon
      { P->GetRootAnalizer()->IsWholeRowSubquery = false; }
  | UPDATE table_ref SET assignment_list '=' subquery opt_semicolon
      { P->GetRootAnalizer()->IsWholeRowSubquery = true; }
  ;

assignment_list : assignment | assignment_list ',' assignment ;

assignment
  : IDENT '=' condition   { P->AddUpdateColumn($1, $3); }
  | IDENT '=' NULL        { P->AddUpdateColumn($1, nullptr); }
  ;

delete_statement
  : DELETE FROM table_ref opt_where opt_semicolon
  ;

insert_statement : insert_list opt_semicolon ;

insert_list : insert_clause | insert_list insert_clause ;

insert_clause
  : INSERT INTO insert_target '(' insert_fields ')' opt_values insert_source
      { P->EndInsertClause(); }
  ;

insert_target
  : IDENT     { P->SetInsertTable($1, false); }
  | STRING    { P->SetInsertTable($1, true); }
  ;

insert_fields
  : '*'                   { P->CurrentInsertItem().FieldNames.push_back("*"); }
  | insert_field_list
  ;

insert_field_list
  : IDENT                         { P->CurrentInsertItem().FieldNames.push_back($1->text); }
  | insert_field_list ',' IDENT   { P->CurrentInsertItem().FieldNames.push_back($3->text); }
  ;

opt_values : %empty | VALUES ;

insert_source
  : '(' insert_value_list ')'
  | subquery      { P->CurrentInsertItem().SubqueryIndex =
                      static_cast<int>(P->GetCurrentAnalizer()->SubqueryList.size()) - 1; }
  ;

insert_value_list
  : insert_value
  | insert_value_list ',' insert_value
  ;

insert_value
  : NULL          { P->CurrentInsertItem().ExprList.push_back("NULL"); }
  | condition     { P->CurrentInsertItem().ExprList.push_back($1->text); }
  ;

/* ---- CREATE, ALTER, DROP, PACK, ZAP, REINDEX */

create_table_statement : create_table_list opt_semicolon ;

create_table_list : create_table_clause | create_table_list create_table_clause ;

create_table_clause
  : CREATE TABLE STRING { P->SetTableName($3); } '(' field_def_list opt_primary_key ')'
      { P->EndCreateClause(); }
  ;

field_def_list : field_def | field_def_list ',' field_def ;

field_def : IDENT field_type   { FAIL_IF(!P->AddCreateField($1)); } ;

opt_primary_key : %empty | PRIMARY KEY '(' primary_key_list ')' ;

primary_key_list
  : IDENT                         { FAIL_IF(!P->AddPrimaryKeyField($1)); }
  | primary_key_list ',' IDENT    { FAIL_IF(!P->AddPrimaryKeyField($3)); }
  ;

field_type
  : CHAR '(' UINT ')'                   { FAIL_IF(!P->SetFieldParams(tkChar, $3, nullptr)); }
  | INTEGER                             { P->SetFieldParams(tkInteger, nullptr, nullptr); }
  | SMALLINT                            { P->SetFieldParams(tkSmallint, nullptr, nullptr); }
  | BOOLEAN                             { P->SetFieldParams(tkBoolean, nullptr, nullptr); }
  | DATE                                { P->SetFieldParams(tkDate, nullptr, nullptr); }
  | TIME                                { P->SetFieldParams(tkTime, nullptr, nullptr); }
  | DATETIME                            { P->SetFieldParams(tkDateTime, nullptr, nullptr); }
  | MONEY                               { P->SetFieldParams(tkMoney, nullptr, nullptr); }
  | FLOAT                               { P->SetFieldParams(tkFloat, nullptr, nullptr); }
  | FLOAT '(' UINT ')'                  { P->SetFieldParams(tkFloat, $3, nullptr); }
  | FLOAT '(' UINT ',' UINT ')'         { P->SetFieldParams(tkFloat, $3, $5); }
  | AUTOINC                             { P->SetFieldParams(tkAutoInc, nullptr, nullptr); }
  | BLOB '(' UINT ')'                   { FAIL_IF(!P->SetFieldParams(tkBlob, $3, nullptr)); }
  ;

alter_table_statement : alter_table_list opt_semicolon ;

alter_table_list : alter_table_clause | alter_table_list alter_table_clause ;

alter_table_clause
  : ALTER TABLE STRING { P->SetAlterTableName($3); } alter_item_list   { P->EndAlterClause(); }
  ;

alter_item_list : alter_item | alter_item_list ',' alter_item ;

alter_item
  : ADD opt_column IDENT field_type   { FAIL_IF(!P->AddAlterField($3, false)); }
  | DROP opt_column IDENT             { FAIL_IF(!P->AddAlterField($3, true)); }
  ;

opt_column : %empty | COLUMN ;

create_index_statement
  : CREATE opt_unique opt_index_order INDEX IDENT ON STRING '(' index_field_list ')' opt_semicolon
      { P->SetIndexData($2->number, $3->number, $5, $7, $9); }
  ;

opt_unique
  : %empty  { $$ = P->NewSem(""); $$->number = 0; }
  | UNIQUE  { $$ = P->NewSem(""); $$->number = 1; }
  ;

opt_index_order
  : %empty  { $$ = P->NewSem(""); $$->number = 0; }
  | ASC     { $$ = P->NewSem(""); $$->number = 0; }
  | DESC    { $$ = P->NewSem(""); $$->number = 1; }
  ;

index_field_list
  : IDENT                         { $$ = P->List(nullptr, $1); }
  | index_field_list ',' IDENT    { $$ = P->List($1, $3); }
  ;

drop_table_statement : DROP TABLE STRING opt_semicolon   { P->SetDropTable($3); } ;

drop_index_statement : DROP INDEX STRING IDENT opt_semicolon   { P->SetDropIndex($3, $4); } ;

pack_statement : PACK TABLE table_ref_list ;
zap_statement : ZAP TABLE table_ref_list ;
reindex_statement : REINDEX TABLE table_ref_list ;

table_ref_list : table_ref | table_ref_list ',' table_ref ;

%%
