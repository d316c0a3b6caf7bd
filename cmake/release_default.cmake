# Whether a build type is a release build by default: Release is (no debug
# log lines), every other type is not. TZ_RELEASE set on the command line wins.
function(tz_release_default build_type out_var)
  if(build_type STREQUAL "Release")
    set(${out_var} ON PARENT_SCOPE)
  else()
    set(${out_var} OFF PARENT_SCOPE)
  endif()
endfunction()
