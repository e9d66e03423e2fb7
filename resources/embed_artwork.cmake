# cmake -DICON_B64=... -DLOGO_B64=... -DSHOWN_LOGO_PNG=... -DOUTPUT=... -P embed_artwork.cmake
# Writes a source that defines icon::image_base64, logo::image_base64 and logo::shown_png. The data
# go in as character arrays rather than string literals: some compilers cap string literals at 64 KiB.

function(hex_as_char_array hex variable)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){40})" "\\1\n" bytes "${bytes}")
  set(${variable} "${bytes}" PARENT_SCOPE)
endfunction()

function(base64_as_char_array b64_file variable)
  file(READ ${b64_file} text)
  string(STRIP "${text}" text)
  if(text STREQUAL "")
    message(FATAL_ERROR "${b64_file} is empty; run resources/make_artwork.sh to make it")
  endif()
  string(HEX "${text}" hex)
  hex_as_char_array("${hex}" bytes)
  set(${variable} "${bytes}" PARENT_SCOPE)
endfunction()

base64_as_char_array(${ICON_B64} icon_bytes)
base64_as_char_array(${LOGO_B64} logo_bytes)
file(READ ${SHOWN_LOGO_PNG} shown_logo_hex HEX)
hex_as_char_array("${shown_logo_hex}" shown_logo_bytes)

file(WRITE ${OUTPUT}.tmp
"// Generated from icon.b64, logo.b64 and the build's shown_logo.png by embed_artwork.cmake; edit those, not this.
#include \"resources/artwork.h\"

namespace {
const char ICON_TEXT[] = {
${icon_bytes}0x00};
const char LOGO_TEXT[] = {
${logo_bytes}0x00};
const unsigned char SHOWN_LOGO[] = {
${shown_logo_bytes}};
}

namespace icon {
const char* const image_base64 = ICON_TEXT;
}

namespace logo {
const char* const image_base64 = LOGO_TEXT;
QByteArray shown_png() { return QByteArray::fromRawData(reinterpret_cast<const char*>(SHOWN_LOGO), sizeof SHOWN_LOGO); }
}
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
