/*
 * A worker thread takes the share of the curl manager; wait joins it before reading what it wrote.
 */
#include "HttpLibraryWarmUp.h"

#include <CurlManager.h>

HttpLibraryWarmUp::HttpLibraryWarmUp()
    : thread ([this]
              { share = Tazu::CurlManager::getInstance(); })
{
}

HttpLibraryWarmUp::~HttpLibraryWarmUp()
{
    if (thread.joinable())
        thread.join();
}

std::shared_ptr<void> HttpLibraryWarmUp::wait()
{
    if (thread.joinable())
        thread.join();
    return share;
}
