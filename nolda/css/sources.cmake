# The stylesheet model, inline declarations, theme variables, scope values and design tokens.
nolda_sources(
  SOURCES decl_scanner.cpp declarations.cpp design_tokens.cpp model.cpp scope_values.cpp
           variables.cpp
  TESTS decl_scanner_test.cpp declarations_test.cpp design_tokens_test.cpp model_test.cpp
         scope_values_test.cpp variables_test.cpp)
