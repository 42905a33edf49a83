# The third-party libraries of the Windows cross build, taken from the prefix
# that scripts/build-windows-deps makes (TAVRIN_WINDOWS_DEPS): static PCRE2
# with JIT, ICU common with the stub data, and the RapidJSON headers. All of
# it is linked statically, so consumers must see the *_STATIC definitions.

set(_deps "${TAVRIN_WINDOWS_DEPS}")
foreach(_file include/pcre2.h include/unicode/ucasemap.h include/rapidjson/reader.h
              lib/libpcre2-8.a lib/libicuuc.a lib/libicudata.a)
  if(NOT EXISTS "${_deps}/${_file}")
    message(FATAL_ERROR "TAVRIN_WINDOWS_DEPS=${_deps} lacks ${_file}; run scripts/build-windows-deps")
  endif()
endforeach()

add_library(tavrin_icu_data STATIC IMPORTED)
set_target_properties(tavrin_icu_data PROPERTIES IMPORTED_LOCATION "${_deps}/lib/libicudata.a")

add_library(tavrin::icu STATIC IMPORTED)
set_target_properties(tavrin::icu PROPERTIES
  IMPORTED_LOCATION "${_deps}/lib/libicuuc.a"
  INTERFACE_INCLUDE_DIRECTORIES "${_deps}/include"
  INTERFACE_COMPILE_DEFINITIONS "U_STATIC_IMPLEMENTATION"
  # ICU's common library reads the time zone and locale through these.
  INTERFACE_LINK_LIBRARIES "tavrin_icu_data;advapi32")

add_library(tavrin::pcre2 STATIC IMPORTED)
set_target_properties(tavrin::pcre2 PROPERTIES
  IMPORTED_LOCATION "${_deps}/lib/libpcre2-8.a"
  INTERFACE_INCLUDE_DIRECTORIES "${_deps}/include"
  INTERFACE_COMPILE_DEFINITIONS "PCRE2_STATIC")

add_library(tavrin::rapidjson INTERFACE IMPORTED)
set_target_properties(tavrin::rapidjson PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${_deps}/include")

unset(_deps)
unset(_file)
