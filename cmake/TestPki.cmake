# Test PKI of the local content service, made once per build folder with the openssl
# command: a CA, a server certificate for localhost / 127.0.0.1 / ::1 signed by it, and
# an Ed25519 key pair that signs the installers the service serves.
#
# Sets TAZU_PKI_DIR, TAZU_CA_FILE, TAZU_SERVER_CERT, TAZU_SERVER_KEY, TAZU_SIGNING_KEY
# and TAZU_SIGNING_PUBKEY_HEX (the raw 32-byte public key as 64 hex digits); for the
# Windows installers a code-signing CA and a certificate it issued (RSA, Authenticode):
# TAZU_CODE_SIGNING_CA, TAZU_CODE_SIGNING_CERT, TAZU_CODE_SIGNING_KEY.

find_program(TAZU_OPENSSL openssl REQUIRED)

set(TAZU_PKI_DIR "${CMAKE_BINARY_DIR}/pki")
set(TAZU_CA_FILE "${TAZU_PKI_DIR}/ca.pem")
set(TAZU_SERVER_CERT "${TAZU_PKI_DIR}/server.pem")
set(TAZU_SERVER_KEY "${TAZU_PKI_DIR}/server.key")
set(TAZU_SIGNING_KEY "${TAZU_PKI_DIR}/signing.key")
set(TAZU_CODE_SIGNING_CA "${TAZU_PKI_DIR}/codesign-ca.pem")
set(TAZU_CODE_SIGNING_CERT "${TAZU_PKI_DIR}/codesign.pem")
set(TAZU_CODE_SIGNING_KEY "${TAZU_PKI_DIR}/codesign.key")

function(_tazu_openssl)
    execute_process(COMMAND ${TAZU_OPENSSL} ${ARGN}
        WORKING_DIRECTORY "${TAZU_PKI_DIR}"
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "openssl ${ARGN} failed (${rc}): ${err}")
    endif()
endfunction()

# Regenerate when a file is missing or the server certificate expires within 30 days.
set(_tazu_pki_ok FALSE)
if(EXISTS "${TAZU_CA_FILE}" AND EXISTS "${TAZU_SERVER_CERT}" AND EXISTS "${TAZU_SERVER_KEY}"
   AND EXISTS "${TAZU_SIGNING_KEY}")
    execute_process(COMMAND ${TAZU_OPENSSL} x509 -checkend 2592000 -noout -in "${TAZU_SERVER_CERT}"
        RESULT_VARIABLE _tazu_rc OUTPUT_QUIET ERROR_QUIET)
    if(_tazu_rc EQUAL 0)
        set(_tazu_pki_ok TRUE)
    endif()
endif()

if(NOT _tazu_pki_ok)
    message(STATUS "Making the test PKI in ${TAZU_PKI_DIR}")
    file(MAKE_DIRECTORY "${TAZU_PKI_DIR}")
    file(WRITE "${TAZU_PKI_DIR}/server.ext"
        "basicConstraints=critical,CA:FALSE\n"
        "keyUsage=critical,digitalSignature,keyEncipherment\n"
        "extendedKeyUsage=serverAuth\n"
        "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\n")
    _tazu_openssl(genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ca.key)
    _tazu_openssl(req -x509 -new -key ca.key -sha256 -days 3650 -subj "/O=Tazu/CN=Tazu Dorvo Test CA"
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
        -out ca.pem)
    _tazu_openssl(genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out server.key)
    _tazu_openssl(req -new -key server.key -subj "/O=Tazu/CN=localhost" -out server.csr)
    _tazu_openssl(x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -sha256
        -days 825 -extfile server.ext -out server.pem)
    if(NOT EXISTS "${TAZU_SIGNING_KEY}")
        _tazu_openssl(genpkey -algorithm ed25519 -out signing.key)
    endif()
    file(REMOVE "${TAZU_PKI_DIR}/server.csr")
endif()

if(NOT EXISTS "${TAZU_CODE_SIGNING_CA}" OR NOT EXISTS "${TAZU_CODE_SIGNING_CERT}" OR NOT EXISTS "${TAZU_CODE_SIGNING_KEY}")
    file(MAKE_DIRECTORY "${TAZU_PKI_DIR}")
    file(WRITE "${TAZU_PKI_DIR}/codesign.ext"
        "basicConstraints=critical,CA:FALSE\n"
        "keyUsage=critical,digitalSignature\n"
        "extendedKeyUsage=codeSigning\n")
    _tazu_openssl(genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out codesign-ca.key)
    _tazu_openssl(req -x509 -new -key codesign-ca.key -sha256 -days 3650 -subj "/O=Tazu/CN=Tazu Dorvo Test Code Signing CA"
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
        -out codesign-ca.pem)
    _tazu_openssl(genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out codesign.key)
    _tazu_openssl(req -new -key codesign.key -subj "/O=Tazu/CN=Tazu Dorvo Test Installers" -out codesign.csr)
    _tazu_openssl(x509 -req -in codesign.csr -CA codesign-ca.pem -CAkey codesign-ca.key -CAcreateserial -sha256
        -days 3650 -extfile codesign.ext -out codesign.pem)
    file(REMOVE "${TAZU_PKI_DIR}/codesign.csr")
endif()

# The raw public key is the last 32 bytes of the SubjectPublicKeyInfo DER.
_tazu_openssl(pkey -in signing.key -pubout -outform DER -out signing.pub.der)
_tazu_openssl(pkey -in signing.key -pubout -out signing.pub.pem)
file(READ "${TAZU_PKI_DIR}/signing.pub.der" _tazu_pub_hex HEX)
string(LENGTH "${_tazu_pub_hex}" _tazu_len)
math(EXPR _tazu_start "${_tazu_len} - 64")
string(SUBSTRING "${_tazu_pub_hex}" ${_tazu_start} 64 TAZU_SIGNING_PUBKEY_HEX)
set(TAZU_SIGNING_PUBLIC_KEY "${TAZU_PKI_DIR}/signing.pub.pem")
