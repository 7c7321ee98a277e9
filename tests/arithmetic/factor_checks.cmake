# Runs the compiler on factor_check.cpp once per case and checks that the exact-arithmetic helpers
# refuse each factor they cannot handle exactly (the compile fails on their static_assert) and route
# the inputs of every other factor as the case says (the compile succeeds, its static_asserts hold).
#   cmake -DCOMPILER=<c++> -DFRAMEWORK=<framework dir> -DSNIPPET=<factor_check.cpp> -P factor_checks.cmake

# name | factors | least and most plain exponent, or "refused" [| offset | whether it hides them]
set(cases
  "subnormal factor|0x1p-1030|refused"
  "zero factor|0.0|refused"
  "negative zero factor|-0.0|refused"
  "infinite factor|__builtin_inf()|refused"
  "NaN factor|__builtin_nan(\"\")|refused"
  "a subnormal factor in a chain|0.3048, 0x1p-1074|refused"
  # 2^-20: an input's products stay normal only from 2^(-1022 + 20) up.
  "factor 2^-20|0x1p-20|21 2047"
  # 0.0525 lies in [2^-5, 2^-4): least exponent 1 + 5.
  "the main needle's factor|0.0525|6 2047"
  # 0.3048 then 0.036: partial products down to 2^(-2 - 5) times the input.
  "feet to metres then degrees|0.3048, 0.036|8 2047"
  # 3.6 lies in [2, 4): products may overflow from inputs of 2^(1023 - 3) up.
  "a factor above one|3.6|1 2043"
  "a negative factor|-0.189|4 2047"
  # With an offset: the hands' 90 degrees hide the products of altitudes below 2^-1015 (they stay
  # under 2^-1020); an offset of 1e-300 hides nothing; a factor above one may overflow instead.
  "the short hand's offset|0.3048, 0.036|8 2047|-90.0|true"
  "a tiny offset|0.3048|3 2047|1e-300|false"
  "an offset after a factor above one|3.6|1 2043|-90.0|false")

set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 factors)
  list(GET fields 2 expected)
  set(defines "-DFACTORS=${factors}")
  if(NOT expected STREQUAL "refused")
    string(REPLACE " " ";" bounds "${expected}")
    list(GET bounds 0 least)
    list(GET bounds 1 most)
    list(APPEND defines "-DEXPECT_LEAST=${least}u" "-DEXPECT_MOST=${most}u")
  endif()
  list(LENGTH fields field_count)
  if(field_count GREATER 3)
    list(GET fields 3 offset)
    list(GET fields 4 hides)
    list(APPEND defines "-DOFFSET=${offset}" "-DEXPECT_HIDES=${hides}")
  endif()
  execute_process(
    COMMAND ${COMPILER} -std=gnu++20 -fsyntax-only -I${FRAMEWORK} ${defines} ${SNIPPET}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expected STREQUAL "refused")
    if(status EQUAL 0)
      string(APPEND failures "  ${name} (${factors}): expected the helpers to refuse it, it compiled\n")
    elseif(NOT output MATCHES "every factor must be a normal, finite, non-zero double")
      string(APPEND failures "  ${name} (${factors}): refused, but not by the factor check:\n${output}\n")
    endif()
  elseif(NOT status EQUAL 0)
    string(APPEND failures "  ${name} (${factors}): expected plain exponents ${expected}:\n${output}\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "factor checks:\n${failures}")
endif()
list(LENGTH cases count)
message(STATUS "factor checks: ${count} cases as expected")
