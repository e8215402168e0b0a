# Helpers shared by every deliverable.
#
# Each deliverable's folder holds its sources (any depth) and its GoogleTest
# files in tests/. Include paths start at the repository root.

# Whether a target linking <libs> is left out of this build: with
# ORVEL_WIDGETS off, whatever links Qt Widgets or a deliverable left out.
function(_orvel_left_out out)
  set(${out} FALSE PARENT_SCOPE)
  if(ORVEL_WIDGETS)
    return()
  endif()
  get_property(left GLOBAL PROPERTY ORVEL_LEFT_OUT)
  foreach(lib IN LISTS ARGN)
    if(lib STREQUAL "Qt6::Widgets" OR lib IN_LIST left)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# Whether a target already made links Qt Widgets or a target left out.
function(_orvel_links_left_out target out)
  set(${out} FALSE PARENT_SCOPE)
  if(ORVEL_WIDGETS OR NOT TARGET ${target})
    return()
  endif()
  get_target_property(libs ${target} LINK_LIBRARIES)
  if(libs)
    _orvel_left_out(left ${libs})
    set(${out} ${left} PARENT_SCOPE)
  endif()
endfunction()

# After every folder was added: the targets that link Qt Widgets, directly
# or through another target (made here or left out), whatever helper made
# them. With ORVEL_WIDGETS off they are left out of the build as well (not
# built by default). The target orvel_core builds every other target that
# is built by default: what a build with ORVEL_WIDGETS off builds, so that
# one build folder serves both sets.
function(orvel_sort_widget_targets)
  set(dirs ${PROJECT_SOURCE_DIR})
  set(targets)
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(sub DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    get_property(made DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND dirs ${sub})
    list(APPEND targets ${made})
  endwhile()
  get_property(widgets GLOBAL PROPERTY ORVEL_LEFT_OUT)
  set(changed TRUE)
  while(changed)
    set(changed FALSE)
    foreach(target IN LISTS targets)
      if(target IN_LIST widgets)
        continue()
      endif()
      get_target_property(libs ${target} LINK_LIBRARIES)
      if(NOT libs)
        continue()
      endif()
      foreach(lib IN LISTS libs)
        if(lib STREQUAL "Qt6::Widgets" OR lib IN_LIST widgets)
          list(APPEND widgets ${target})
          if(NOT ORVEL_WIDGETS)
            set_property(GLOBAL APPEND PROPERTY ORVEL_LEFT_OUT ${target})
            set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL TRUE)
            message(STATUS "${target}: left out (links Qt Widgets)")
          endif()
          set(changed TRUE)
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(core)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
    if(NOT target IN_LIST widgets AND NOT excluded
       AND type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      list(APPEND core ${target})
    endif()
  endforeach()
  add_custom_target(orvel_core)
  if(core)
    add_dependencies(orvel_core ${core})
  endif()
endfunction()

# orvel_library(<name> [QT] [LINK <public libs>...] [PRIVATE <libs>...])
# A shared library of every .cpp under the current folder but tests/.
# A library left out of the build ends its CMakeLists.txt at this call.
macro(orvel_library name)
  _orvel_library(${name} ${ARGN})
  if(NOT TARGET ${name})
    return()
  endif()
endmacro()

function(_orvel_library name)
  cmake_parse_arguments(A "QT" "" "LINK;PRIVATE" ${ARGN})
  _orvel_left_out(left ${A_LINK} ${A_PRIVATE})
  if(left)
    set_property(GLOBAL APPEND PROPERTY ORVEL_LEFT_OUT ${name})
    message(STATUS "${name}: left out (links Qt Widgets)")
    return()
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/tests/")
  add_library(${name} SHARED ${srcs})
  if(ORVEL_UNITY_BUILD)
    # Eight sources a step: the headers they share are parsed once.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LINK} PRIVATE ${A_PRIVATE})
  if(A_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
  endif()
endfunction()

# orvel_program(<name> [QT] [LINK <libs>...])
macro(orvel_program name)
  _orvel_program(${name} ${ARGN})
  if(NOT TARGET ${name})
    return()
  endif()
endmacro()

function(_orvel_program name)
  cmake_parse_arguments(A "QT" "" "LINK" ${ARGN})
  _orvel_left_out(left ${A_LINK})
  if(left)
    set_property(GLOBAL APPEND PROPERTY ORVEL_LEFT_OUT ${name})
    return()
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/tests/")
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LINK})
  _orvel_sanitizer_options(${name})
  if(A_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
  endif()
endfunction()

# A sanitized program carries its sanitizer settings (the suppressions files
# of the repository), so it behaves the same under CTest and started by hand.
# The settings are compiled once per build, into an object library that
# every program links.
function(_orvel_sanitizer_options target)
  if(ORVEL_SANITIZE)
    set(options OrvelSanitizerOptions)
    if(NOT TARGET ${options})
      add_library(${options} OBJECT ${PROJECT_SOURCE_DIR}/cmake/SanitizerOptions.cpp)
      target_compile_definitions(${options} PRIVATE
        ORVEL_LSAN_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/scripts/lsan-suppressions.txt")
    endif()
  elseif(ORVEL_TSAN)
    set(options OrvelTsanOptions)
    if(NOT TARGET ${options})
      add_library(${options} OBJECT ${PROJECT_SOURCE_DIR}/cmake/TsanOptions.cpp)
      target_compile_definitions(${options} PRIVATE
        ORVEL_TSAN_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/scripts/tsan-suppressions.txt")
    endif()
  else()
    return()
  endif()
  target_link_libraries(${target} PRIVATE ${options})
endfunction()

# The object library of cmake/TestEnv.cpp for test programs of that kind
# (with the test database, on Qt's offscreen platform): compiled once per
# build and kind, linked into each test program (its static initializer
# stays with the objects).
function(_orvel_test_env out db qt)
  set(name OrvelTestEnv)
  set(defs)
  if(db)
    string(APPEND name Db)
    list(APPEND defs ORVEL_TEST_DB)
  endif()
  if(qt)
    string(APPEND name Qt)
    list(APPEND defs ORVEL_TEST_QT)
  endif()
  if(NOT TARGET ${name})
    add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/TestEnv.cpp)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(${name} PRIVATE ${defs})
  endif()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# orvel_tests(<deliverable> [QT] [DB] [LINK <extra libs>...])
# One test program per tests/*_test.cpp, named <deliverable>_<file stem>.
# DB: the tests need the private MariaDB server of the test run (fixture
# "orvel_db", see testing/). QT: the tests run on Qt's offscreen platform.
# Every test runs with ORVEL_APP_DIR set to the test home, a scratch copy
# of the application folder's layout (see testing/).
# Each file of tests/support/ is compiled once per build, as the object
# library <deliverable>_support_<file stem> that every test program of the
# deliverable links; test programs of other folders link the ones they use
# (target_link_libraries), never compiling the file again. Objects are
# linked whole, so their static initializers run.
function(orvel_tests deliverable)
  if(NOT ORVEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "QT;DB" "" "LINK" ${ARGN})
  _orvel_left_out(left ${deliverable} ${A_LINK})
  if(NOT left)
    _orvel_links_left_out(${deliverable} left)
  endif()
  if(left OR NOT TARGET ${deliverable})
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp)
  file(GLOB headers ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.h)
  set(header_qobjects)
  foreach(file IN LISTS headers)
    file(STRINGS ${file} qobjects REGEX "Q_OBJECT|Q_GADGET")
    list(APPEND header_qobjects ${qobjects})
  endforeach()
  # Qt's test library puts its consumer's folders into the compile flags;
  # taken without them, a test file compiles alike in every clone, so the
  # compiler cache serves clones elsewhere too.
  set(links)
  set(qttest FALSE)
  foreach(lib IN LISTS A_LINK)
    if(lib STREQUAL "Qt6::Test")
      list(APPEND links "$<LINK_ONLY:Qt6::Test>")
      set(qttest TRUE)
    else()
      list(APPEND links ${lib})
    endif()
  endforeach()
  set(common ${deliverable} ${links} OrvelTestKit GTest::gtest GTest::gmock Threads::Threads)
  # What a test program or support file of the deliverable compiles with.
  # Test code builds for debugging, a third quicker than -O2, and under the
  # sanitizers unoptimised (instrumented code at -O1 takes twice as long to
  # compile); the libraries under test keep their build's optimisation.
  macro(_orvel_test_flags target)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    if(ORVEL_SANITIZE OR ORVEL_TSAN)
      target_compile_options(${target} PRIVATE -O0)
    elseif(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
      target_compile_options(${target} PRIVATE -Og)
    endif()
    if(pch AND NOT "${target}" STREQUAL "OrvelTestHeaders")
      target_precompile_headers(${target} REUSE_FROM OrvelTestHeaders)
      target_compile_options(${target} PRIVATE -fpch-preprocess)
    endif()
    if(qttest)
      target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
      target_compile_definitions(${target} PRIVATE QT_TESTLIB_LIB)
    endif()
  endmacro()
  # The widget test programs share one precompiled header of the outside
  # headers they read (testing/TestHeaders.h), built with their flags.
  set(pch FALSE)
  if(A_QT AND qttest AND TARGET Qt6::Widgets)
    set(pch TRUE)
    if(NOT TARGET OrvelTestHeaders)
      add_library(OrvelTestHeaders OBJECT ${PROJECT_SOURCE_DIR}/testing/TestHeaders.cpp)
      _orvel_test_flags(OrvelTestHeaders)
      target_link_libraries(OrvelTestHeaders PRIVATE Qt6::Widgets GTest::gtest GTest::gmock Threads::Threads)
      target_precompile_headers(OrvelTestHeaders PRIVATE ${PROJECT_SOURCE_DIR}/testing/TestHeaders.h)
    endif()
  endif()
  set(kits)
  foreach(file IN LISTS support)
    get_filename_component(stem ${file} NAME_WE)
    set(kit ${deliverable}_support_${stem})
    add_library(${kit} OBJECT ${file})
    _orvel_test_flags(${kit})
    target_link_libraries(${kit} PRIVATE ${common})
    get_filename_component(dir ${file} DIRECTORY)
    set(qobjects)
    foreach(source IN ITEMS ${file} ${dir}/${stem}.h)
      if(EXISTS ${source})
        file(STRINGS ${source} found REGEX "Q_OBJECT|Q_GADGET")
        list(APPEND qobjects ${found})
      endif()
    endforeach()
    if(A_QT AND qobjects)
      set_target_properties(${kit} PROPERTIES AUTOMOC ON)
    endif()
    list(APPEND kits ${kit})
  endforeach()
  _orvel_test_env(env "${A_DB}" "${A_QT}")
  foreach(test IN LISTS tests)
    get_filename_component(stem ${test} NAME_WE)
    set(exe ${deliverable}_${stem})
    add_executable(${exe} ${test})
    _orvel_test_flags(${exe})
    target_link_libraries(${exe} PRIVATE ${kits} ${env} ${common} GTest::gtest_main)
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    _orvel_sanitizer_options(${exe})
    set(props LABELS ${deliverable})
    # Runs on the simulator keep real-time channel limits: give them room
    # so that a full machine does not starve their device threads.
    if(stem MATCHES "^(SampleRun|Instrument_)")
      list(APPEND props PROCESSORS 3)
    endif()
    # The thread-heavy tests are built by the target thread_tests: the set
    # run under ThreadSanitizer.
    if(exe MATCHES "${ORVEL_THREAD_TESTS}")
      add_dependencies(thread_tests ${exe})
    endif()
    if(A_QT)
      # The meta-object compiler only for a program that declares Qt objects
      # of its own: each run of it is a step of every build.
      file(STRINGS ${test} qobjects REGEX "Q_OBJECT|Q_GADGET")
      if(qobjects OR header_qobjects)
        set_target_properties(${exe} PROPERTIES AUTOMOC ON)
      endif()
    endif()
    if(A_DB)
      list(APPEND props FIXTURES_REQUIRED orvel_db)
    endif()
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ${props} TIMEOUT 300)
  endforeach()
endfunction()

# orvel_test_timeout(<test program> <seconds> <test>...): a time limit of
# their own for tests of the program (say, a test that starts processes one
# after another); the program's other tests keep the limit of orvel_tests().
function(orvel_test_timeout program seconds)
  if(NOT ORVEL_TESTS OR NOT TARGET ${program})
    return()
  endif()
  set(content)
  foreach(test IN LISTS ARGN)
    # list(FIND), not IN_LIST: ctest reads this file under the old policies
    # unless a test discovery ran before it in the same pass.
    string(APPEND content "list(FIND ${program}_TESTS \"${test}\" found)\n"
                          "if(NOT found EQUAL -1)\n"
                          "  set_tests_properties(\"${test}\" PROPERTIES TIMEOUT ${seconds})\n"
                          "endif()\n")
  endforeach()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${program}_timeouts.cmake)
  file(WRITE ${file} "${content}")
  # Read after the program's discovered tests.
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# Test programs of the target thread_tests: devices, models, the ASK3 controller,
# channels, run control, sequences, sample runs, the chromatogram store and
# calibration.
set(ORVEL_THREAD_TESTS "^(ZrDevice_|ZrPipe_(CPipeProxy|CSerialPipe|CSocketPipe)\
|ZrDevicePlus_(ZrDevicePoll|ZrDeviceSim|ZrDevice_test|ZrSubDevice_test|ZrSubDeviceState\
|ZrDeviceException|ZrTrailDeviceState|ZrSubDeviceProtocol_Eluent)\
|ZrDeviceFamily_ZrFamily(Acquisition|Autosampler|Commands|Connect|Method_|PerPump|ProcessClock\
|Threads|WriteRetry)\
|ZrCDS_(Instrument_(AutoStart|Model|NoHang|PerPump|RunControl|Run_|SharedAutosampler|Store)\
|SampleRun|SeqQueueWindow|Chrom(Store|FinishStore|AutoPdf|StoreServerFault)|CalibrateStore|CalibChromThreads\
|IC_CalibrateData))")
if(ORVEL_TESTS AND NOT TARGET thread_tests)
  add_custom_target(thread_tests)
endif()

# Where tests find the application folder and the test database server.
set(ORVEL_TEST_HOME ${CMAKE_BINARY_DIR}/testhome)
set(ORVEL_TEST_DB_DIR ${CMAKE_BINARY_DIR}/testdb)

# The MySQL client library (MariaDB Connector/C) as PkgConfig::MariaDB.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MariaDB REQUIRED IMPORTED_TARGET GLOBAL libmariadb)
file(MAKE_DIRECTORY ${ORVEL_TEST_HOME})

# orvel_runtime_module(<target>): a library loaded by name at run time (the
# serial-port library, the barcode hook). It lies in the application folder
# and is linked into the test home as well.
function(orvel_runtime_module target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:${target}>
            ${ORVEL_TEST_HOME}/$<TARGET_FILE_NAME:${target}>)
endfunction()
