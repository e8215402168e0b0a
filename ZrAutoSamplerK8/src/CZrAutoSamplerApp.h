#pragma once
// The applications of the two autosampler programs: the model's factory is
// registered, the main frame is made, the sequences are opened and, after
// the frame closed, the proxies' threads and the module stop.
class CZrAutoSamplerK8App {
public:
    static int Run(int argc, char** argv);
};

class CZrAutoSamplerK4App {
public:
    static int Run(int argc, char** argv);
};
