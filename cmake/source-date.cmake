# The one date that a build writes into what it makes: the manual page's date and the time stamp
# of every file in the package. A build's own clock would make every build differ, so it is
# SOURCE_DATE_EPOCH when the caller sets it, as Debian's build tools do, or else the time of the
# last commit; a tree outside git, without the variable, gets the day of release 1.0.0.
#
# Sets MONOTONIC_SOURCE_DATE_EPOCH (seconds since 1970) and MONOTONIC_SOURCE_DATE (YYYY-MM-DD).

set(MONOTONIC_SOURCE_DATE_EPOCH 1797897600) # 2026-12-22 00:00 UTC
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(MONOTONIC_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git log -1 --format=%ct
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  RESULT_VARIABLE gitStatus
                  OUTPUT_VARIABLE commitEpoch
                  OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
  if(gitStatus EQUAL 0 AND commitEpoch MATCHES "^[0-9]+$")
    set(MONOTONIC_SOURCE_DATE_EPOCH ${commitEpoch})
    # A new commit changes the date, so it has to configure the build again.
    execute_process(COMMAND git rev-parse --absolute-git-dir
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE gitDirectory
                    OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
    if(EXISTS "${gitDirectory}/logs/HEAD")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${gitDirectory}/logs/HEAD")
    endif()
  endif()
endif()

# string(TIMESTAMP) formats the time that SOURCE_DATE_EPOCH gives, when it is set.
set(ENV{SOURCE_DATE_EPOCH} ${MONOTONIC_SOURCE_DATE_EPOCH})
string(TIMESTAMP MONOTONIC_SOURCE_DATE "%Y-%m-%d" UTC)
