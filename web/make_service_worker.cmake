# cmake -DTEMPLATE=... -DOUTPUT=... -DFOLDER=... -DFILES="a;b;..." -P make_service_worker.cmake
# The page's service worker for this build: the files it keeps (as the page
# names them, from its folder), and a version that changes with any of them.
set(hashes "")
foreach(name ${FILES})
  file(SHA256 "${FOLDER}/${name}" hash)
  string(APPEND hashes "${name} ${hash}\n")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING "${version}" 0 16 VT_PAGE_VERSION)
set(VT_PAGE_FILES "'./'")
foreach(name ${FILES})
  string(APPEND VT_PAGE_FILES ", '${name}'")
endforeach()
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
