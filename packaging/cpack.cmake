# The Debian package: one package with the three programs, its run-time dependencies worked
# out by dpkg-shlibdeps from the installed binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnel)
set(CPACK_PACKAGE_VERSION ${VARNEL_FILE_VERSION})
set(CPACK_PACKAGE_VENDOR "Varnel developers")
set(CPACK_PACKAGE_CONTACT "Varnel developers <varnel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "DBF table editor and browser with an SQL engine")
set(CPACK_PACKAGE_DESCRIPTION
    "Varnel edits dBase, Clipper, FoxPro and Visual FoxPro tables (.dbf with .dbt/.fpt memo
files and Clipper .ntx indexes) with its own table engine, and runs SQL queries over the
tables of a folder. Tabulon browses several tables at once through a FoxPro command
language. varnel-cli gives the engine to scripts.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://varnel.example.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded as plugins, so dpkg-shlibdeps cannot see them: the SVG icon engine of the button bars.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
# The MIME and menu databases are refreshed by these packages' triggers; xdg-utils carries
# Tabulon's association, the Qt translations its Russian dialogs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "shared-mime-info, desktop-file-utils, hicolor-icon-theme, xdg-utils, qt6-translations-l10n")
include(CPack)
