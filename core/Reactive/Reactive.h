#pragma once

#include "core/Reactive/Disposable.h"
#include "core/Reactive/Observable.h"
#include "core/Reactive/Subjects.h"
