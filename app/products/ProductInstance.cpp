/*
 * Hands out and swaps a product's file list as a shared pointer, holding the spin lock just for
 * the pointer itself.
 */
#include "ProductInstance.h"

namespace product
{

std::shared_ptr<const FileList> getFileList (const Instance& instance)
{
    const juce::SpinLock::ScopedLockType lock (instance.fileListLock);
    return instance.fileList;
}

void setFileList (Instance& instance, std::shared_ptr<FileList> newList)
{
    // Declared outside the locked block, so freeing a long list does not keep other threads
    // spinning.
    std::shared_ptr<const FileList> old;
    // A null argument becomes an empty list, which keeps getFileList from returning null.
    if (newList == nullptr)
        newList = std::make_shared<FileList>();
    {
        const juce::SpinLock::ScopedLockType lock (instance.fileListLock);
        old = std::exchange (instance.fileList, std::shared_ptr<const FileList> (std::move (newList)));
    }
}

} // namespace product
