// The framework layer: components, forms, the application object, string
// lists, streams, threads and timers, dates and files.
#pragma once

#include "Component.h"
#include "DateTime.h"
#include "FormFile.h"
#include "Files.h"
#include "FloatFormat.h"
#include "Forms.h"
#include "Properties.h"
#include "Streams.h"
#include "StringList.h"
#include "SysUtils.h"
#include "TextEncoding.h"
#include "Threads.h"
