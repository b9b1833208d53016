# Settings of the build, compiled into <velmora/build_config.h>.
# Every device of one system must be built with the same derivation labels.
set(VELMORA_FACILITY_KEY_LABEL "velmora-fkey|" CACHE STRING "Facility-key derivation label (13 ASCII characters ending in |)")
set(VELMORA_GROUP_ID_LABEL "velmora-grp|" CACHE STRING "Group-id derivation label (12 ASCII characters ending in |)")
set(VELMORA_SITE_URL "https://velmora.invalid" CACHE STRING "Base URL of the product's web and download site")
set(VELMORA_PLATFORM_ID "linux-x64" CACHE STRING "Platform id of this build")
set(VELMORA_EXTRA_CA_FILE "" CACHE FILEPATH "PEM file of certificate authorities that HTTPS clients trust besides the system's (empty in releases)")
# The relay: its base URL and the two labels that derive the relay key and sign its requests.
set(VELMORA_RELAY_URL "https://relay.velmora.invalid" CACHE STRING "Base URL of the internet relay (https)")
set(VELMORA_RELAY_KEY_LABEL "velmora-relay-auth|" CACHE STRING "Relay-key derivation label (19 ASCII characters ending in |)")
set(VELMORA_RELAY_MAC_LABEL "vr-mac|" CACHE STRING "Relay request MAC label (7 ASCII characters ending in |)")
if(NOT VELMORA_RELAY_URL MATCHES "^https://")
    message(FATAL_ERROR "VELMORA_RELAY_URL must be an https URL: ${VELMORA_RELAY_URL}")
endif()
# The self-update's trust anchor on chain: a registry names the account manager, which says
# whether a signing key is a session key of the release account.
set(VELMORA_RPC_URL "https://rpc.velmora.invalid" CACHE STRING "HTTPS URL of the JSON-RPC chain node")
set(VELMORA_REGISTRY_ADDRESS "0x0000000000000000000000000000000000000000" CACHE STRING "Address of the registry contract")
set(VELMORA_RELEASE_ACCOUNT "0x0000000000000000000000000000000000000000" CACHE STRING "Address of the release account")
set(VELMORA_CHAIN_ID "1" CACHE STRING "Chain id that update certificates must name")

if(NOT VELMORA_RPC_URL MATCHES "^https://")
    message(FATAL_ERROR "VELMORA_RPC_URL must be an https URL: ${VELMORA_RPC_URL}")
endif()
foreach(address VELMORA_REGISTRY_ADDRESS VELMORA_RELEASE_ACCOUNT)
    string(LENGTH "${${address}}" length)
    if(NOT length EQUAL 42 OR NOT "${${address}}" MATCHES "^0x[0-9a-fA-F]+$")
        message(FATAL_ERROR "${address} must be 0x and 40 hex digits: ${${address}}")
    endif()
endforeach()
if(NOT VELMORA_CHAIN_ID MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "VELMORA_CHAIN_ID must be a positive integer: ${VELMORA_CHAIN_ID}")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_config.h.in
               ${CMAKE_BINARY_DIR}/generated/velmora/build_config.h @ONLY)
add_library(velmora_build_config INTERFACE)
target_include_directories(velmora_build_config INTERFACE ${CMAKE_BINARY_DIR}/generated)
