# The expression evaluator over arbitrary IFR: the bytes are the expression of
# a condition scope, of a check, of a VALUE and of a rule, evaluated inside a
# host machine with one page of questions, strings and the collation protocol.
x900_fuzz_target(evaluate_expression_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EvaluateExpressionFuzz.cpp
  LIBS x900standalone_start x900_engine x900_textui x900tools_hii x900host_hii x900host_core
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/evaluate_expression)
