// The configuration library's own resources: the English pack, carried in the library so that
// texts and templates are at hand where no language resource library is installed (a printer
// whose data file the spooler cannot name, a device-mode check before any sheet was opened).
#pragma once

namespace pella::config {

// The pack's text (see win/ui_standin.h), given to the library's module at process attach.
extern const char kOwnResources[];

}  // namespace pella::config
