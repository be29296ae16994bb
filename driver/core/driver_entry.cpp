// The graphics driver library. Its DDI entry points come with the driver core; for now it
// carries the printer definition library and its two build-data exports.
