#pragma once

// The template filling's pieces, for callers that use several of them.
#include "core/assembly/facts_table.h"
#include "core/assembly/page_text.h"
#include "core/assembly/product_blocks.h"
#include "core/assembly/question_blocks.h"
#include "core/assembly/template_text.h"
