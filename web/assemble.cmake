# Inlines the page's styles, scripts, the engine and the bundled example into
# page.html: one file that needs nothing else (cmake -P, from CMakeLists.txt).
file(READ ${SOURCE}/page.html page)

function(inline marker path)
  file(READ ${path} text)
  string(TOLOWER "${text}" lower)
  string(FIND "${lower}" "</script" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${path} holds </script, which would end its element early")
  endif()
  string(REPLACE "${marker}" "${text}" page "${page}")
  set(page "${page}" PARENT_SCOPE)
endfunction()

inline("/*@page.css@*/" ${SOURCE}/page.css)
inline("/*@engine@*/" ${ENGINE})
inline("/*@engine.js@*/" ${SOURCE}/engine.js)
inline("/*@worker.js@*/" ${SOURCE}/worker.js)
inline("/*@page.js@*/" ${SOURCE}/page.js)
inline("@example@" ${EXAMPLE})
file(WRITE ${OUTPUT} "${page}")
