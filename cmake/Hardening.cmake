# Debian's hardening (what dpkg-buildflags gives a package built with hardening=+all, less
# what this code does not need): fortified C library calls, stack protection, position-
# independent executables and a read-only relocation table bound at start. On by default in
# an optimised build, so that the package scripts/package.sh makes and the one the lintian
# test makes of build/ are built alike; off under the sanitizers, which bring their own checks
# of the same calls.
set(tama_optimised OFF)
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    set(tama_optimised ON)
endif()
set(tama_hardening_default OFF)
if(tama_optimised AND NOT TAMA_SANITIZE AND NOT TAMA_FUZZ)
    set(tama_hardening_default ON)
endif()
option(TAMA_HARDENING "Build with Debian's hardening flags" ${tama_hardening_default})
if(TAMA_HARDENING)
    # Fortification needs the optimiser; a build without it would only warn.
    if(NOT tama_optimised)
        message(FATAL_ERROR "TAMA_HARDENING needs an optimised build type, not ${CMAKE_BUILD_TYPE}")
    endif()
    add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong
                        -fstack-clash-protection -Wformat -Werror=format-security)
    include(CheckPIESupported)
    check_pie_supported()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
