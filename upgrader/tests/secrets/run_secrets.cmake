cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/secrets.cmake)
upgrader_secrets("${SETTINGS}" "${OUT}")
