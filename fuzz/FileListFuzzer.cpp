// A product's file list reply: JSON text read into the list of files.

#include "FuzzInput.h"

#include <FileListReader.h>
#include <JsonText.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto document = Tazu::parseJson (TazuFuzz::textOf (data, size));
    if (product::isFileListDocument (document))
        (void) product::readFileList (document);
    return 0;
}
