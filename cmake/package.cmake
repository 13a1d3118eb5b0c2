# The Debian package, made by CPack from the install rules: `cpack -G DEB`
# in a built tree, or scripts/package for a release build in build-package/.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvex-settings)
set(CPACK_PACKAGE_VENDOR "The QUORVEX Settings developers")
set(CPACK_PACKAGE_CONTACT "QUORVEX Settings developers <settings@quorvex.org>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the parameters document of a simulator")
set(CPACK_PACKAGE_DESCRIPTION
"QUORVEX Settings opens the parameters document of the QUORVEX simulator, an
XML file whose root element is System, and shows it as tabbed pages of
labelled fields in framed group boxes. It writes the edited values back
without touching anything else, replacing the file atomically, and starts the
simulator on the saved file.

The package also holds quorvex-xmlcheck, which checks a parameters document
from the command line and prints it the way the editor saves it.")

# Debian's rules for a binary package: stripped programs, directories and
# control files with the usual permissions, whatever the builder's umask.
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
