# Run by cpack in the folder where it staged the installed files: makes the zip, the MSI and
# SHA256SUMS, each the same bytes in every build of one commit.

# The installer's identity. The upgrade code never changes: every later version, of either build,
# replaces the one installed. The product code is derived from the version and the build.
set(upgrade_code 5750F1BA-6BD3-444E-959A-77364D397976)
set(payload zelk-upload.exe README.txt LICENSE.txt)

set(stage ${CPACK_TEMPORARY_DIRECTORY})
set(name ${CPACK_PACKAGE_FILE_NAME})
if(CPACK_ZELK_SOURCE_DATE_EPOCH)
  set(epoch ${CPACK_ZELK_SOURCE_DATE_EPOCH})
else()
  string(TIMESTAMP epoch "%s" UTC)
endif()
if(NOT CPACK_ZELK_PYTHON)
  message(FATAL_ERROR "The packages need Python 3, which was not found when the build was configured")
endif()

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${stage} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Making the packages failed (${result}): ${ARGN}")
  endif()
endfunction()

run(${CPACK_ZELK_PYTHON} ${CPACK_ZELK_PACKAGING_DIR}/write_zip.py ${name}.zip ${epoch} ${payload})
set(packages ${name}.zip)

if(CPACK_ZELK_WIXL AND CPACK_ZELK_MSIBUILD AND CPACK_ZELK_MSIINFO)
  file(COPY_FILE ${CPACK_ZELK_ICON} ${stage}/zelk-upload.ico)
  # The cabinet in the MSI keeps each file's time. wixl, like touch, is a program of Linux.
  run(touch --date=@${epoch} ${payload} zelk-upload.ico)
  if(CPACK_ZELK_BITNESS EQUAL 64)
    set(arch x64)
  else()
    set(arch x86)
  endif()
  string(UUID product_code NAMESPACE ${upgrade_code} NAME "${name}" TYPE SHA1 UPPER)
  # The project's page, where the release gives one, for "Installed apps": wixl 0.101's
  # preprocessor has no conditions, so the source is written with its properties or without.
  file(READ ${CPACK_ZELK_PACKAGING_DIR}/zelk-upload.wxs source)
  set(project_page "")
  if(CPACK_ZELK_HOMEPAGE)
    # An address may hold what XML gives a meaning of its own: a query's & above all.
    string(REPLACE "&" "&amp;" page "${CPACK_ZELK_HOMEPAGE}")
    string(REPLACE "<" "&lt;" page "${page}")
    string(REPLACE ">" "&gt;" page "${page}")
    string(REPLACE "\"" "&quot;" page "${page}")
    set(project_page "<Property Id=\"ARPURLINFOABOUT\" Value=\"${page}\"/>\n    <Property Id=\"ARPHELPLINK\" Value=\"${page}\"/>")
  endif()
  string(REPLACE "<!--project-page-->" "${project_page}" source "${source}")
  file(WRITE ${stage}/zelk-upload.wxs "${source}")
  # wixl takes its sources' paths relative to the folder that it runs in.
  run(${CPACK_ZELK_WIXL} --arch ${arch} --output ${name}.msi
    --define Version=${CPACK_PACKAGE_VERSION} --define UpgradeCode=${upgrade_code}
    "--define" "AppName=${CPACK_ZELK_APP_NAME}" "--define" "Publisher=${CPACK_ZELK_APP_PUBLISHER}"
    --define ProductCode=${product_code} --define IconFile=zelk-upload.ico
    --define ProgramFile=zelk-upload.exe --define ReadmeFile=README.txt --define LicenseFile=LICENSE.txt
    zelk-upload.wxs)

  # wixl 0.101 writes the MSI's upgrade row with its highest version excluded: a build of the
  # other bitness, of the same version, would then install beside this one, into its folder.
  execute_process(COMMAND ${CPACK_ZELK_MSIINFO} export ${name}.msi Upgrade WORKING_DIRECTORY ${stage}
    OUTPUT_VARIABLE upgrade_table COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\t1\t\tWIX_UPGRADE_DETECTED" "\t513\t\tWIX_UPGRADE_DETECTED" upgrade_table "${upgrade_table}")
  file(WRITE ${stage}/Upgrade.idt "${upgrade_table}")
  run(${CPACK_ZELK_MSIBUILD} ${name}.msi -i Upgrade.idt)

  # wixl writes a random package code and the time of the build into the summary information.
  # The package code becomes a hash of the payload and the project's page; both times become the commit's.
  set(payload_hashes "")
  foreach(file IN LISTS payload ITEMS zelk-upload.ico)
    file(SHA256 ${stage}/${file} hash)
    string(APPEND payload_hashes "${hash} ${file}\n")
  endforeach()
  string(UUID package_code NAMESPACE ${upgrade_code} NAME "${name}\n${CPACK_ZELK_HOMEPAGE}\n${payload_hashes}" TYPE SHA1
    UPPER)
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  string(TIMESTAMP commit_time "%Y/%m/%d %H:%M:%S" UTC)
  execute_process(COMMAND ${CPACK_ZELK_MSIINFO} export ${name}.msi _SummaryInformation WORKING_DIRECTORY ${stage}
    OUTPUT_VARIABLE summary COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "\n9\t[^\r\n]*" "\n9\t{${package_code}}" summary "${summary}")
  string(REGEX REPLACE "\n(12|13)\t[^\r\n]*" "\n\\1\t${commit_time}" summary "${summary}")
  file(WRITE ${stage}/_SummaryInformation.idt "${summary}")
  # msibuild reads the times as local time.
  run(${CMAKE_COMMAND} -E env TZ=UTC ${CPACK_ZELK_MSIBUILD} ${name}.msi -i _SummaryInformation.idt)
  list(APPEND packages ${name}.msi)
else()
  message(WARNING "No MSI: msitools' wixl, msibuild and msiinfo were not found when the build was configured")
endif()

set(sums "")
foreach(package IN LISTS packages)
  file(SHA256 ${stage}/${package} hash)
  string(APPEND sums "${hash}  ${package}\n")
endforeach()
file(WRITE ${stage}/SHA256SUMS "${sums}")

list(TRANSFORM packages PREPEND ${stage}/)
set(CPACK_EXTERNAL_BUILT_PACKAGES ${packages} ${stage}/SHA256SUMS)
