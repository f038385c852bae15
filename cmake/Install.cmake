# Installed, the programs keep their folder whole: <prefix>/lib/velmora holds Tirelo, TireloCmd,
# the help file and the language files, and <prefix>/bin links to both programs. A program finds
# its files through its own executable, so the links lead it home.
set(VELMORA_PROGRAM_DIR "lib/velmora" CACHE STRING "The programs' folder, relative to the prefix")
set(programs TireloCmd)
set(shipped velmora_core velmora_cli velmora_lang TireloCmd)
if(VELMORA_HAVE_GUI)
  list(APPEND programs Tirelo)
  list(APPEND shipped velmora_flow velmora_gui Tirelo)
endif()

install(TARGETS ${programs} RUNTIME DESTINATION ${VELMORA_PROGRAM_DIR})
file(RELATIVE_PATH linkTarget "/prefix/bin" "/prefix/${VELMORA_PROGRAM_DIR}")
foreach(program IN LISTS programs)
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${program}\")
    message(STATUS \"Installing: \${link} -> ${linkTarget}/${program}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(CREATE_LINK \"${linkTarget}/${program}\" \"\${link}\" SYMBOLIC)")
endforeach()

# Hardened as Debian builds its packages: the shipped code calls the fortified string and memory
# functions where the optimizer makes them possible (the sanitizers bring their own checks and do
# not mix with them), and the programs get a read-only table of relocations.
foreach(target IN LISTS shipped)
  if(NOT VELMORA_SANITIZE AND NOT VELMORA_BUILD_FUZZ)
    target_compile_options(${target} PRIVATE
      "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  endif()
endforeach()
foreach(program IN LISTS programs)
  target_link_options(${program} PRIVATE LINKER:-z,relro,-z,now)
endforeach()

add_subdirectory(resources)
include(cmake/DebianPackage.cmake)
