# The sample site's style framework (Pico CSS), vendored from the npm registry at build
# time: tools/vexlan256/site/vendor/package-lock.json pins it, `npm ci` fetches it into
# the build folder, and its one style sheet is served as /vendor/pico.min.css. Nothing is
# fetched when the site runs.
find_program(VEXLAN256_NPM npm)
set(VEXLAN256_VENDOR_SRC ${CMAKE_CURRENT_SOURCE_DIR}/tools/vexlan256/site/vendor)
set(VEXLAN256_VENDOR_DIR ${CMAKE_CURRENT_BINARY_DIR}/site-vendor)
if(VEXLAN256_NPM)
  add_custom_command(OUTPUT ${VEXLAN256_VENDOR_DIR}/pico.min.css
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VEXLAN256_VENDOR_DIR}/npm
    COMMAND ${CMAKE_COMMAND} -E copy ${VEXLAN256_VENDOR_SRC}/package.json
      ${VEXLAN256_VENDOR_SRC}/package-lock.json ${VEXLAN256_VENDOR_DIR}/npm
    COMMAND ${VEXLAN256_NPM} ci --prefix ${VEXLAN256_VENDOR_DIR}/npm --no-audit --no-fund
      --loglevel=error
    COMMAND ${CMAKE_COMMAND} -E copy
      ${VEXLAN256_VENDOR_DIR}/npm/node_modules/@picocss/pico/css/pico.min.css
      ${VEXLAN256_VENDOR_DIR}/pico.min.css
    DEPENDS ${VEXLAN256_VENDOR_SRC}/package.json ${VEXLAN256_VENDOR_SRC}/package-lock.json
    COMMENT "Vendoring the site's style framework from npm")
  add_custom_target(vexlan256_site_vendor ALL DEPENDS ${VEXLAN256_VENDOR_DIR}/pico.min.css)
  install(FILES ${VEXLAN256_VENDOR_DIR}/pico.min.css
    DESTINATION ${CMAKE_INSTALL_DATADIR}/vexlan256/site/vendor)
else()
  message(WARNING "npm not found: the sample site is built without its style framework "
    "(scripts/install-deps installs npm)")
endif()
