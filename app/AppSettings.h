#pragma once

#include <SettingsKeys.h>

/** The application's settings keys under their shell names; the registry itself is
    Tazu::Settings in the core layer, so that every layer reads the same keys. */
namespace AppSettings
{

using Tazu::Settings::BoolKey;
using Tazu::Settings::Int64Key;
using Tazu::Settings::IntKey;
using Tazu::Settings::StringKey;

using Tazu::Settings::defaultUserPath;
using Tazu::Settings::defaultVst2Path;
using Tazu::Settings::userPath;
using Tazu::Settings::vst2Path;

using Tazu::Settings::formatAax;
using Tazu::Settings::formatAu;
using Tazu::Settings::formatVst2;
using Tazu::Settings::formatVst3;

using Tazu::Settings::autoUpdate;
using Tazu::Settings::confirmDestructive;
using Tazu::Settings::notifications;

using Tazu::Settings::eulaVersion;
using Tazu::Settings::lastCrashUpload;
using Tazu::Settings::movedUserContent;
using Tazu::Settings::selectedFamily;
using Tazu::Settings::windowPos;

using Tazu::Settings::mergeMarker;
using Tazu::Settings::renameMarker;
using Tazu::Settings::renameTrancegateMarker;

using Tazu::Settings::read;
using Tazu::Settings::write;

} // namespace AppSettings
