# Installs the Python package alone (the install component "python") as the Debian package lays
# it out, under the prefix /usr in DESTDIR, and imports it from there with Debian's Python: the
# installed package, not the build tree's, reads and renders an image. Run as
#   cmake -DBUILD_DIR=... -DDESTDIR=... -DPYTHON=... -DIMAGE=... -P this
file(REMOVE_RECURSE ${DESTDIR})
set(ENV{DESTDIR} ${DESTDIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --component python --prefix /usr
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
unset(ENV{DESTDIR})
set(site ${DESTDIR}/usr/lib/python3/dist-packages)
foreach(file __init__.py __init__.pyi dask.py dask.pyi _yomitas.pyi py.typed)
  if(NOT EXISTS ${site}/yomitas/${file})
    message(FATAL_ERROR "not installed: ${site}/yomitas/${file}")
  endif()
endforeach()
set(ENV{PYTHONPATH} ${site})
set(ENV{PYTHONDONTWRITEBYTECODE} 1)
execute_process(
  COMMAND ${PYTHON} -c "import yomitas, yomitas.dask
print(yomitas.__file__, yomitas._yomitas.__file__)
print(yomitas.render(yomitas.read('${IMAGE}'), picture=True).shape)"
  WORKING_DIRECTORY ${DESTDIR}
  OUTPUT_VARIABLE printed ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed package does not import (${status}): ${errors}")
endif()
if(NOT printed MATCHES "^${site}/yomitas/__init__.py ${site}/yomitas/_yomitas[^ ]*\\.so\n\\(256, 256, 3\\)\n$")
  message(FATAL_ERROR "not the installed package, or not its render: ${printed}")
endif()
file(REMOVE_RECURSE ${DESTDIR})
