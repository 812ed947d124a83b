// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "conversion/item_conversion.h"

#include "conversion/batch_conversion.h"
#include "conversion/document_conversion.h"

// Sends a job that holds a batch to convertBatch and any other to convertDocument on one thread,
// with an empty set of names where the job lists none.
ItemResult convertItem(const ItemJob& job)
{
    if (job.batch)
        return convertBatch(*job.batch);
    Conversion conversion = convertDocument(
        job.file, job.format, 1, job.listed ? *job.listed : tavren::ListedNames());
    return { conversion.status, std::move(conversion.json), std::move(conversion.error) };
}
