#pragma once

#include "Placeholders.h"
#include "ProductInfo.h"
#include "jobs/RenameList.h"
#include "jobs/WelkoUserContentMove.h"

namespace Tazu
{
class JsonFile;
}

/** The one-time Welko (and FARNHOLT) preset migrations. Each acts only for its family
    (exact text) from its minimum version, and only while its marker in the application
    settings ("/rename/", "/rename_tg/", "/merge/" + lower-case family key) is not set.
    The marker is written, and the settings saved at once, only after the migration ran
    over folders that exist and moved or copied every file it had to; otherwise it runs
    again next time. Message thread only (the settings file belongs to it): called on
    another thread, a migration does nothing. */
void mergeWelkoUserContent (const product::Info& product, Tazu::JsonFile& appSettings);
void renameWelkoFxPresets (const product::Info& product, Tazu::JsonFile& appSettings);
void renameWelkoTrancegatePresets (const product::Info& product, Tazu::JsonFile& appSettings);
