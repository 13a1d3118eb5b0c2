# Writes a C++ source that holds files as byte arrays, so that the program
# carries them itself and needs no installed copy at run time.
#
#   cmake -DOUTPUT=out.cpp -DHEADER=decl.h -DARRAY=name -P embedFiles.cmake FILE...
#
# The source includes HEADER, which declares `struct EmbeddedFile { const
# unsigned char *bytes; size_t size; }`, and defines `EmbeddedFile ARRAY[]`
# with one entry per FILE, in the order given, and `size_t ARRAYCount`.
cmake_minimum_required(VERSION 3.25)

foreach(variable OUTPUT HEADER ARRAY)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "embedFiles.cmake: -D${variable}=... is missing")
  endif()
endforeach()

# The files follow the script's own name on the command line.
set(files)
set(scriptSeen FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 1 ${last})
  math(EXPR previous "${i} - 1")
  if(scriptSeen)
    list(APPEND files "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${previous} STREQUAL "-P")
    set(scriptSeen TRUE)
  endif()
endforeach()
if(NOT files)
  message(FATAL_ERROR "embedFiles.cmake: no file to embed")
endif()

set(arrays "")
set(entries "")
set(names "")
set(index 0)
foreach(file IN LISTS files)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  if(size EQUAL 0)
    # C++ has no empty array; the entry's size still says there is nothing.
    set(bytes "0x00,")
  else()
    # Sixteen bytes (32 hex digits) to a line, each written as 0xNN.
    string(REGEX REPLACE "(................................)" "\\1\n    " bytes "${hex}")
    string(STRIP "${bytes}" bytes)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
  endif()
  get_filename_component(name "${file}" NAME)
  string(APPEND names " ${name}")
  string(APPEND arrays "// ${name}\nconst unsigned char file${index}[] = {\n    ${bytes}\n};\n")
  string(APPEND entries "    {file${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()

set(text "// Generated at build time by embedFiles.cmake from:${names}. Do not edit.\n")
string(APPEND text "#include \"${HEADER}\"\n\nnamespace\n{\n${arrays}} // namespace\n\n")
string(APPEND text "extern const EmbeddedFile ${ARRAY}[] = {\n${entries}};\n")
string(APPEND text "extern const size_t ${ARRAY}Count = ${index};\n")
file(WRITE "${OUTPUT}" "${text}")
