# kivo_pe_machine(FILE VAR): VAR becomes the machine a Windows executable or DLL is built for,
# "i686" or "x86_64" (or the PE header's machine field in hex when it is another), read from
# the PE header: the DOS header's word at 0x3c gives the header's offset, the machine field
# follows the four-byte signature. A configuration checks with it that the Windows files it
# is given match its own compiler, since Wine would run either kind without a word.
function(kivo_pe_machine file var)
  file(READ ${file} offset OFFSET 60 LIMIT 4 HEX)
  string(REGEX REPLACE "^(..)(..)(..)(..)$" "\\4\\3\\2\\1" offset "${offset}")
  math(EXPR offset "0x${offset} + 4")
  file(READ ${file} machine OFFSET ${offset} LIMIT 2 HEX)
  if(machine STREQUAL "4c01")
    set(machine i686)
  elseif(machine STREQUAL "6486")
    set(machine x86_64)
  endif()
  set(${var} ${machine} PARENT_SCOPE)
endfunction()

# The machine this configuration builds Windows files for.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(KIVO_WIN_MACHINE x86_64)
else()
  set(KIVO_WIN_MACHINE i686)
endif()
