# Third-party libraries behind two stable target names:
#   tavrin::icu    ICU common (case mapping, character properties)
#   tavrin::pcre2  PCRE2, 8-bit code units
#   tavrin::rapidjson  RapidJSON headers
# On Linux they come from Debian's -dev packages. A cross build for Windows
# points TAVRIN_WINDOWS_DEPS at the prefix made by scripts/build-windows-deps.

if(TAVRIN_WINDOWS_DEPS)
  include(${CMAKE_CURRENT_LIST_DIR}/windows-dependencies.cmake)
else()
  find_package(ICU REQUIRED COMPONENTS uc)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
  find_package(RapidJSON REQUIRED)

  add_library(tavrin::icu INTERFACE IMPORTED)
  target_link_libraries(tavrin::icu INTERFACE ICU::uc)
  add_library(tavrin::pcre2 INTERFACE IMPORTED)
  target_link_libraries(tavrin::pcre2 INTERFACE PkgConfig::PCRE2)
  add_library(tavrin::rapidjson INTERFACE IMPORTED)
  if(TARGET RapidJSON)
    target_link_libraries(tavrin::rapidjson INTERFACE RapidJSON)
  else()
    target_include_directories(tavrin::rapidjson INTERFACE ${RapidJSON_INCLUDE_DIRS} ${RAPIDJSON_INCLUDE_DIRS})
  endif()
endif()
