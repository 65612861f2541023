// Calvane: the whole library in one include.
#pragma once

#include <calvane/Framework/Framework.h>
#include <calvane/HttpEng/HttpEng.h>
#include <calvane/CgiSEng/CgiSEng.h>
#include <calvane/CgiWEng/CgiWEng.h>
#include <calvane/GenEng/GenEng.h>
#include <calvane/HUtils/HUtils.h>
#include <calvane/DB/DB.h>
#include <calvane/HDBUtils/HDBUtils.h>
#include <calvane/HttpReg/HttpReg.h>
