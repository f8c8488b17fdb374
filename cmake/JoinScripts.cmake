# cmake -DPARTS=a.js|b.js|... -DOUTPUT=out.js -P JoinScripts.cmake
# Joins script files into one. Each part is followed by a line break and a
# semicolon, so a part that ends in a line comment or without its own
# semicolon cannot run into the next: two wrapped modules side by side would
# otherwise parse as a call of the first one's result.
string(REPLACE "|" ";" parts "${PARTS}")
set(temporary ${OUTPUT}.part)
file(WRITE ${temporary} "")
foreach(part IN LISTS parts)
  file(READ ${part} text)
  file(APPEND ${temporary} "${text}\n;\n")
endforeach()
file(RENAME ${temporary} ${OUTPUT})
