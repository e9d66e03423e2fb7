# cmake -DICON_B64=... -DLOGO_B64=... -DOUTPUT=... -P embed_artwork.cmake
# Writes a source that defines icon::image_base64 and logo::image_base64. The text goes in as a
# character array rather than a string literal: some compilers cap string literals at 64 KiB.

function(base64_as_char_array b64_file variable)
  file(READ ${b64_file} text)
  string(STRIP "${text}" text)
  if(text STREQUAL "")
    message(FATAL_ERROR "${b64_file} is empty; run resources/make_artwork.sh to make it")
  endif()
  string(HEX "${text}" hex)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){40})" "\\1\n" bytes "${bytes}")
  set(${variable} "${bytes}" PARENT_SCOPE)
endfunction()

base64_as_char_array(${ICON_B64} icon_bytes)
base64_as_char_array(${LOGO_B64} logo_bytes)

file(WRITE ${OUTPUT}.tmp
"// Generated from icon.b64 and logo.b64 by embed_artwork.cmake; edit those, not this.
#include \"resources/artwork.h\"

namespace {
const char ICON_TEXT[] = {
${icon_bytes}0x00};
const char LOGO_TEXT[] = {
${logo_bytes}0x00};
}

namespace icon {
const char* const image_base64 = ICON_TEXT;
}

namespace logo {
const char* const image_base64 = LOGO_TEXT;
}
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
