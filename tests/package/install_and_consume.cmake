# Installs the build into a fresh prefix, then configures, builds and runs the consumer there.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix
                RESULT_VARIABLE result OUTPUT_QUIET)
if(result)
  message(FATAL_ERROR "install failed: ${result}")
endif()
# A cross build configures the consumer with the same toolchain, which finds the package through
# its prefix of Windows libraries.
if(TOOLCHAIN)
  set(platform -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DZEPHREL_WINDOWS_PREFIX=${WORK}/prefix)
else()
  set(platform -DCMAKE_C_COMPILER=${C_COMPILER})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build -G Ninja
                        -DCMAKE_PREFIX_PATH=${WORK}/prefix ${platform}
                        -DCMAKE_C_FLAGS=${C_FLAGS} -DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(result)
  message(FATAL_ERROR "configuring the consumer failed: ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build RESULT_VARIABLE result OUTPUT_QUIET)
if(result)
  message(FATAL_ERROR "building the consumer failed: ${result}")
endif()
# A Windows program finds its DLLs in its own folder, as an application ships them.
file(GLOB dlls ${WORK}/prefix/bin/*.dll ${WORK}/prefix/bin/*.DLL)
if(dlls)
  file(COPY ${dlls} DESTINATION ${WORK}/build)
endif()
set(consumer ${WORK}/build/consumer)
if(EXISTS ${consumer}.exe)
  set(consumer ${consumer}.exe)
endif()
execute_process(COMMAND ${EMULATOR} ${consumer} RESULT_VARIABLE result)
if(result)
  message(FATAL_ERROR "the consumer failed: ${result}")
endif()
