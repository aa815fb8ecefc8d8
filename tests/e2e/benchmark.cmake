# tessik-bench --benchmark (TOOL) from the outside, briefly (--duration):
# at 640x480 a valid result whose file holds every field and compares with
# itself at ratios of 1.00; at a size without built-in hashes an unvalidated
# one; a chart from --scaling --svg; and from CHANGED, a build whose frames
# differ by a pixel, an INVALID result and a failing status. WORK is a
# scratch folder.
file(MAKE_DIRECTORY ${WORK})
function(run expected_status)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL expected_status)
    message(FATAL_ERROR "${ARGN}: status ${status}, expected ${expected_status}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# The JSON result just printed must be marked `expected`.
function(expect_marked expected why)
  string(JSON validation GET "${out}" validation)
  if(NOT validation STREQUAL expected)
    message(FATAL_ERROR "${why} gave a result marked ${validation}, not ${expected}")
  endif()
endfunction()

run(0 ${TOOL} --benchmark --size 640x480 --duration 0.05 --output ${WORK}/result.json)
if(NOT out MATCHES "\nresult: valid\n")
  message(FATAL_ERROR "--benchmark at 640x480 printed:\n${out}")
endif()
file(READ ${WORK}/result.json result)
foreach(key schema "tool version" "tool commit" "tool compiler" "tool flags" "tool pixel_loop" "machine cpu_model"
            "machine logical_cpus" "machine physical_cores" "machine smt" "machine sockets" "machine numa_nodes"
            "machine usable_cpus" "machine cgroup_cpu_quota" "machine kernel" "machine date" "busy load_average"
            "busy others_cpu_percent" "busy warning" validation "workloads 0 measurements 0 fps_mean"
            "workloads 0 measurements 1 fps_stddev" "workloads 0 measurements 1 runs")
  string(REPLACE " " ";" path "${key}")
  string(JSON value ERROR_VARIABLE missing GET "${result}" ${path})
  if(missing)
    message(FATAL_ERROR "the result lacks ${key}: ${missing}\n${result}")
  endif()
endforeach()
string(JSON validation GET "${result}" validation)
if(NOT validation STREQUAL "valid")
  message(FATAL_ERROR "the result file says ${validation}")
endif()

# Only a busy machine (other tests running beside this one) may draw a
# warning when a result meets itself.
run(0 ${TOOL} --compare ${WORK}/result.json ${WORK}/result.json)
string(REGEX MATCHALL "warning: [^\n]*" warnings "${out}")
list(FILTER warnings EXCLUDE REGEX "busy machine")
if(NOT out MATCHES "ratio 1.00" OR out MATCHES "ratio 0\\.|ratio 1\\.0[1-9]" OR warnings)
  message(FATAL_ERROR "--compare of a result with itself printed:\n${out}")
endif()

run(0 ${TOOL} --benchmark --size 64x48 --duration 0.05 --json)
expect_marked(unvalidated "a size without built-in hashes")

run(0 ${TOOL} --scaling --size 64x48 --frames 2 --svg ${WORK}/scaling.svg)
file(READ ${WORK}/scaling.svg chart)
if(NOT chart MATCHES "^<svg" OR NOT chart MATCHES "64x48")
  message(FATAL_ERROR "--svg wrote:\n${chart}")
endif()

run(1 ${CHANGED} --benchmark --size 640x480 --duration 0.05 --json)
expect_marked(INVALID "a build whose frames differ")
