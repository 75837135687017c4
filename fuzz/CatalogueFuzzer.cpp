// The owned-products reply: JSON text read into the catalogue.

#include "FuzzInput.h"

#include <CatalogueReader.h>
#include <JsonText.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto document = Tazu::parseJson (TazuFuzz::textOf (data, size));
    const auto catalogue = parseCatalogue (document);
    (void) catalogue;
    return 0;
}
