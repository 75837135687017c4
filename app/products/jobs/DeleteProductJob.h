#pragma once

#include "../ProductManager.h"

/** Uninstalls one product. Threads: made on the message thread, runs on the general pool. */
class ProductManager::DeleteProductJob : public juce::ThreadPoolJob
{
public:
    DeleteProductJob (ProductManager& owner, int productId);

    JobStatus runJob() override;

    int getProductId() const { return productId; }

private:
    ProductManager* owner;
    int productId;
};
