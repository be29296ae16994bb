// The graphics driver's build values, read by id through GetInstallDefine and exported to the
// configuration library. Row order as the build lists them.
#include "common/definitions/definition_lookup.h"

namespace pella {

namespace {
const BuildDefine kBuildDefines[] = {
    {100, "BRALIMOX"},   // base name of the help file
    {101, "-1"},         // memory-card slot rule (>= 0 moves slot sizes; <= 16 sets the count)
    {102, "1"},          // "0" turns the bidirectional mode off
    {103, ""},           // companion-file naming: 2 = folder + value 108 + extension
    {104, ""},           // command-font and custom-command pages only when 0
    {109, ""},           // nonzero replaces the printer constant RotateOrient
    {107, "340"},        // printer family code of the build
    {108, "QUINTARRO"},  // vendor word, base name of companion files when 103 is 2
    {110, "vok"},        // short vendor word
    {111, "0"},          // language-monitor records and printer-language query
    {112, ""},           // > 0 without a SpoolMode printer value: spool mode = value - 1
    {113, "1"},          // "0" drops the SATOENH memory-card fonts
    {114, ""},           // About page
    {115, "2280"},       // About page
    {0, nullptr},
};
}  // namespace

const BuildDefine* LocalBuildDefines() { return kBuildDefines; }

}  // namespace pella
