// What the fixture's plain hand would return computed in IEEE doubles, independently of the x87.
#pragma once

double PlainHandReference(double value);
