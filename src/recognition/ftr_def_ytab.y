%{
// The grammar of feature-definition files. A file is FEATURE_DEFINITIONS { atoms features }; an
// atom declares a face type with its parameters; a feature names itself and gives a pattern over
// face types. Patterns bind, from weakest to strongest: '&' (both orders, to the left), '|' (to
// the left), juxtaposition (one after the other, to the right) and the postfix '/' with a
// quantifier; each rule builds the regular expression text of its pattern.
#include "recognition/ftr_def_parse.h"

#include <cstring>

using namespace Vorn::FtrDef;

int  ftr_def_yylex();
void ftr_def_yyerror(const char* message);

namespace
{
bool hasParenthesis(const char* text)
{
  return std::strpbrk(text, "()") != nullptr;
}
} // namespace

// The stacks start with room for 200 entries and double up to 10000.
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
// On the call stack, so that an error raised by an action leaves no stack behind.
#define YYSTACK_USE_ALLOCA 1
%}

%define api.prefix {ftr_def_yy}

%code requires {
#include "recognition/ftr_def_parse.h"
}

%union {
  const char*               text;
  Vorn::FtrDef::NameList*   names;
  Vorn::FtrDef::Parm*       parms;
}

%token <text> FTR_FILE_KW FTR_FEATURE_KW FTR_ATOM_KW FTR_FACE FTR_PARM FTR_QUANT FTR_AND FTR_OR
%token <text> FTR_SLASH FTR_IDENT FTR_STRING FTR_OVERLONG

%type <text>  expression primary name
%type <names> feature_head name_list
%type <parms> parameter_list parameter

%left FTR_AND
%left FTR_OR
%right FTR_FACE FTR_FEATURE_KW '(' FTR_JUXTAPOSE
%left FTR_SLASH

%%

file
  : FTR_FILE_KW '{' atom_list feature_list '}'   { YYACCEPT; }
  | FTR_OVERLONG                                 { ReportError($1); YYABORT; }
  ;

atom_list
  : atom_list atom
  | atom
  ;

atom
  : FTR_ATOM_KW FTR_FACE '{' parameter_list '}'  { if (!DeclareAtom($2, $4)) YYABORT; }
  ;

feature_list
  : feature_list feature
  | feature
  ;

feature
  : feature_head '{' expression '}'              { if (!FinishDefinition($1, $3)) YYABORT; }
  ;

feature_head
  : FTR_FEATURE_KW name_list                     { $$ = $2; }
  ;

name_list
  : name_list name
    {
      auto* entry = static_cast<NameList*>(Allocate(sizeof(NameList)));
      entry->name = $2;
      NameList* last = $1;
      while (last->next)
        last = last->next;
      last->next = entry;
      $$ = $1;
    }
  | name
    {
      $$ = static_cast<NameList*>(Allocate(sizeof(NameList)));
      $$->name = $1;
    }
  ;

name
  : FTR_IDENT                                    { $$ = $1; }
  ;

parameter_list
  : parameter_list parameter
    {
      if (!$1)
        $$ = $2;
      else
      {
        Parm* last = $1;
        while (last->next)
          last = last->next;
        last->next = $2;
        $$ = $1;
      }
    }
  | %empty                                       { $$ = nullptr; }
  ;

parameter
  : FTR_PARM FTR_STRING
    {
      $$ = static_cast<Parm*>(Allocate(sizeof(Parm)));
      $$->word  = $1;
      $$->value = $2;
    }
  ;

primary
  : FTR_FACE                                     { if (!UseAtom($1)) YYABORT; $$ = $1; }
  | FTR_FEATURE_KW FTR_IDENT
    {
      const char* pattern = UseFeature($2);
      if (!pattern)
        YYABORT;
      $$ = Concat({"(", pattern, ")"});
      if (!CheckPattern($$))
        YYABORT;
    }
  ;

expression
  : primary                                      { $$ = $1; }
  | '(' expression ')'                           { $$ = hasParenthesis($2) ? Concat({"(", $2, ")"}) : $2; }
  | expression FTR_OR expression
    {
      $$ = Concat({"(", $1, ")", $2, "(", $3, ")"});
      if (!CheckPattern($$))
        YYABORT;
    }
  | expression FTR_AND expression
    {
      $$ = Concat({"((", $1, ") (", $3, "))|((", $3, ") (", $1, "))"});
      if (!CheckPattern($$))
        YYABORT;
    }
  | expression FTR_SLASH FTR_QUANT
    {
      $$ = Concat({"(", $1, ")", $3});
      if (!CheckPattern($$))
        YYABORT;
    }
  | expression expression %prec FTR_JUXTAPOSE
    {
      $$ = Concat({"(", $1, ") (", $2, ")"});
      if (!CheckPattern($$))
        YYABORT;
    }
  ;

%%

void ftr_def_yyerror(const char* message)
{
  // The generated parser says "memory exhausted" when its stacks would outgrow their limit.
  ReportError(std::strcmp(message, "memory exhausted") == 0 ? "parser stack overflow"
                                                             : "parse error");
}
