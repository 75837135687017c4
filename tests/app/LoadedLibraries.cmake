# Fails when PROGRAM needs a library that only the distribution's libcurl brings in (the
# program links its own static libcurl: tools/static-curl.sh).
execute_process(COMMAND ldd "${PROGRAM}" OUTPUT_VARIABLE libraries RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT libraries MATCHES "libssl\\.so")
    message(FATAL_ERROR "ldd ${PROGRAM} (${rc}) does not list OpenSSL:\n${libraries}")
endif()
foreach(lib libcurl libgnutls libgssapi_krb5 libkrb5 libldap liblber libssh2 librtmp libidn2 libpsl libsasl2 libnettle)
    if(libraries MATCHES "(^|[/\t ])${lib}[.-]")
        message(FATAL_ERROR "${PROGRAM} loads ${lib}:\n${libraries}")
    endif()
endforeach()
